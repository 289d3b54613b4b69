#include "drivers/probe485/probe_answer.h"

#include <cmath>
#include <cstdio>

#include "platform/number_text.h"

namespace probe485 {
namespace {

// The number after the first occurrence of key, blanks skipped (no digits there reads 0); false
// when the key is absent or the number is beyond a float.
bool NumberAfter(std::string_view text, std::string_view key, float* value) {
  size_t at = text.find(key);
  if (at == std::string_view::npos) return false;
  *value = static_cast<float>(plat::ReadLeadingDecimal(text.substr(at + key.size())));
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
