#include "purge/cycle_layout.h"

#include <cstring>

namespace purge {

int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

void PutI32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

void PutI16(uint8_t* p, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}

float GetF32(const uint8_t* p) {
  const auto u = static_cast<uint32_t>(GetI32(p));
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

void PutF32(uint8_t* p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  PutI32(p, static_cast<int32_t>(u));
}

int VersionCode(float version) {
  // Out of range (or NaN) would make the conversion undefined; no valid file is there.
  if (!(version > -1.0f && version < 1000.0f)) return -1;
  return static_cast<int>(static_cast<double>(version) * 100.0 + 0.5);
}

}  // namespace purge
