#include "drivers/probe485/probe_answer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace probe485 {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The number after the first occurrence of key, as strtod reads a decimal text; false when the
// key is absent or the number is out of a float's range (or not a number: "nan", "inf").
bool NumberAfter(std::string_view text, std::string_view key, float* value) {
  size_t at = text.find(key);
  if (at == std::string_view::npos) return false;
  std::string_view rest = text.substr(at + key.size());
  size_t i = 0;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  if (i < rest.size() && rest[i] == '+') ++i;  // from_chars takes '-' only
  double v = 0;
  // from_chars keeps the instrument's '.' whatever the process locale; no digits reads 0.
  auto r = std::from_chars(rest.data() + i, rest.data() + rest.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) return false;
  if (r.ec != std::errc()) v = 0;
  *value = static_cast<float>(v);
  return std::isfinite(*value);
}

}  // namespace

std::string ProbeRequest(int address) {
  char text[24];
  std::snprintf(text, sizeof text, "SEND %02i\r\n", address);
  return text;
}

bool DecodeProbeAnswer(std::string_view text, ProbeReading* out) {
  text = text.substr(0, text.find('\0'));
  ProbeReading r;
  if (!NumberAfter(text, "H=", &r.humidity) || !NumberAfter(text, "T=", &r.temperature)) return false;
  *out = r;
  return true;
}

}  // namespace probe485
