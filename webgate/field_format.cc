#include "webgate/field_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace webgate {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips at most two digits; false when a third one follows.
bool SkipShortNumber(std::string_view f, size_t& i) {
  size_t start = i;
  while (i < f.size() && IsDigit(f[i])) ++i;
  return i - start <= 2;
}

FieldFormat::Kind ConversionKind(char c) {
  switch (c) {
    case 'd':
    case 'i':
      return FieldFormat::Integer;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      return FieldFormat::Unsigned;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
      return FieldFormat::Floating;
    default:
      return FieldFormat::Invalid;
  }
}

template <typename... Args>
std::string Printf(const std::string& format, Args... args) {
  int n = std::snprintf(nullptr, 0, format.c_str(), args...);
  if (n < 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), args...);
  out.pop_back();
  return out;
}

// Rounded to the nearest integer and kept within long long.
long long RoundedInteger(double value) {
  constexpr double kLimit = 9.2e18;
  return std::llround(std::fmax(-kLimit, std::fmin(kLimit, value)));
}

}  // namespace

FieldFormat DefaultFieldFormat() { return {FieldFormat::Floating, "%.5g"}; }

FieldFormat ParseFieldFormat(std::string_view f) {
  if (!f.empty() && f[0] == 'd') return {FieldFormat::Duration, {}};
  if (!f.empty() && f[0] == 'D') return {FieldFormat::Date, {}};
  size_t i = 0;
  while (i < f.size() && std::string_view("-+ #0").find(f[i]) != std::string_view::npos) ++i;
  if (!SkipShortNumber(f, i)) return {};
  if (i < f.size() && f[i] == '.') {
    ++i;
    if (!SkipShortNumber(f, i)) return {};
  }
  if (i + 1 != f.size()) return {};
  FieldFormat::Kind kind = ConversionKind(f[i]);
  if (kind == FieldFormat::Invalid) return {};
  std::string printf = "%" + std::string(f.substr(0, i));
  if (kind != FieldFormat::Floating) printf += "ll";
  return {kind, printf + f[i]};
}

std::string FormatNumber(const FieldFormat& format, double value) {
  if (!std::isfinite(value)) return Printf("%g", value);
  switch (format.kind) {
    case FieldFormat::Floating:
      return Printf(format.printf, value);
    case FieldFormat::Integer:
      return Printf(format.printf, RoundedInteger(value));
    case FieldFormat::Unsigned:
      return Printf(format.printf, static_cast<unsigned long long>(RoundedInteger(value)));
    default:
      return {};
  }
}

std::string FormatDuration(double seconds) {
  if (!std::isfinite(seconds)) return "-";
  std::string sign = seconds < 0 ? "-" : "";
  // Rounds as value + 0.5 truncated does for the positive durations the programs keep.
  auto total = static_cast<unsigned long long>(std::fmin(std::floor(std::fabs(seconds) + 0.5), 1e18));
  unsigned long long h = total / 3600;
  int m = static_cast<int>(total / 60 % 60);
  int s = static_cast<int>(total % 60);
  if (h == 0) return sign + Printf("%02i'%02is", m, s);
  if (h <= 99) return sign + Printf("%lluh%02i,%02i", h, m, s);
  return sign + Printf("%lluh%02i", h, m);
}

std::string WithoutSeconds(std::string time) {
  size_t colon = time.find(':', 3);
  if (colon == std::string::npos) return time;
  size_t end = colon + 1;
  while (end < time.size() && IsDigit(time[end])) ++end;
  time.erase(colon, end - colon);
  return time;
}

int32_t DateSeconds(float value) {
  int32_t bits;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace webgate
