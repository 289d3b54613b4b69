#include "platform/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace plat {

std::optional<float> ParseFiniteFloat(std::string_view text) {
  // from_chars takes no '+' sign, which a number written by hand may have.
  if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // Beyond FLT_MAX plus half its step the float would be infinite.
  constexpr double kLargest = static_cast<double>(FLT_MAX) + 0x1p103;
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) ||
      std::fabs(v) >= kLargest) {
    return std::nullopt;
  }
  return static_cast<float>(v);
}

std::string FloatText(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace plat
