#include "drivers/multilog/answer_decode.h"

#include <charconv>
#include <cmath>

namespace multilog {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ChannelQuery(int channel) {
  std::string q = "A?X  ";
  q[0] = static_cast<char>('A' + channel);
  return q;
}

bool DecodeTenths(std::string_view line, float* value) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  bool negative = i < line.size() && line[i] == '-';
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  std::string_view rest = line.substr(i);
  // from_chars reads no sign and no "inf" or "nan" once a digit (or a point and a digit) starts.
  bool startsWithDigit =
      !rest.empty() && (IsDigit(rest[0]) || (rest.size() > 1 && rest[0] == '.' && IsDigit(rest[1])));
  if (!startsWithDigit) return false;
  double tenths = 0;
  auto r = std::from_chars(rest.data(), rest.data() + rest.size(), tenths, std::chars_format::general);
  if (r.ec != std::errc()) return false;
  float v = static_cast<float>((negative ? -tenths : tenths) * 0.1);
  if (!std::isfinite(v)) return false;
  *value = v;
  return true;
}

}  // namespace multilog
