#include "drivers/sondex/reading_decode.h"

namespace sondex {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<float> FindReading(std::string_view received) {
  size_t sign = received.find('+');
  if (sign == std::string_view::npos) sign = received.find('-');
  if (sign == std::string_view::npos || sign + 7 >= received.size()) return std::nullopt;
  std::string_view r = received.substr(sign, 8);
  if (r[4] != ',' || r[7] != ' ') return std::nullopt;
  int hundredths = 0;
  for (size_t i : {1, 2, 3, 5, 6}) {
    // A reading damaged on the line is no temperature, however much of it looks like one.
    if (!IsDigit(r[i])) return std::nullopt;
    hundredths = hundredths * 10 + (r[i] - '0');
  }
  if (hundredths == 0) return 0.0f;
  // As exact as reading the decimal text: both are the nearest double to the quotient.
  double value = hundredths / 100.0;
  return static_cast<float>(r[0] == '-' ? -value : value);
}

}  // namespace sondex
