#include "platform/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace plat {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

size_t SkipDigits(std::string_view t, size_t i) {
  while (i < t.size() && IsDigit(t[i])) ++i;
  return i;
}

// The length of the number at the start of t (after its sign), 0 when there is none.
size_t NumberLength(std::string_view t) {
  size_t i = SkipDigits(t, 0);
  size_t mantissaDigits = i;
  if (i < t.size() && t[i] == '.') {
    size_t after = SkipDigits(t, i + 1);
    mantissaDigits += after - i - 1;
    i = after;
  }
  if (mantissaDigits == 0) return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t e = i + 1;
    if (e < t.size() && (t[e] == '+' || t[e] == '-')) ++e;
    size_t end = SkipDigits(t, e);
    if (end > e) i = end;  // an exponent without digits is not part of the number
  }
  return i;
}

}  // namespace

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

double ReadLeadingDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view rest = text.substr(i);
  size_t length = NumberLength(rest);
  if (length == 0) return 0;
  // strtod would follow the process locale's decimal point; these texts always use '.'.
  double value = 0;
  auto r = std::from_chars(rest.data(), rest.data() + length, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large becomes infinite, too small zero, as strtod gives them.
    std::string_view number = rest.substr(0, length);
    size_t e = number.find_first_of("eE");  // a digit always follows it
    bool huge = e != std::string_view::npos && number[e + 1] != '-';
    value = huge ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

}  // namespace plat
