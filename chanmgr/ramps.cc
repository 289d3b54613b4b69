#include "chanmgr/ramps.h"

#include <time.h>

#include <algorithm>
#include <cstring>

namespace chanmgr {

uint64_t WallMs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

void StartRamp(VarRecord& v, float start, float target, int32_t seconds, bool notify, uint64_t nowMs) {
  constexpr int32_t kMaxSeconds = 0xFFFFFFFFu / 1000;  // about 49 days
  v.rampStart = start;
  v.rampTarget = target;
  v.rampStartMs = nowMs;
  v.rampDurationMs = static_cast<uint32_t>(std::min(seconds, kMaxSeconds)) * 1000u;
  v.rampFlags = kRampRunning | (notify ? kRampNotifies : 0);
  std::memcpy(v.value, &start, sizeof(start));
}

float RampValue(const VarRecord& v, uint64_t nowMs) {
  if (!Ramping(v) || v.rampDurationMs == 0) return v.rampTarget;
  if (nowMs <= v.rampStartMs) return v.rampStart;
  double done = double(nowMs - v.rampStartMs) / v.rampDurationMs;
  if (done >= 1) return v.rampTarget;
  return static_cast<float>(v.rampStart + (double(v.rampTarget) - v.rampStart) * done);
}

uint64_t RampRemainingMs(const VarRecord& v, uint64_t nowMs) {
  if (!Ramping(v)) return 0;
  const uint64_t start = v.rampStartMs;  // a copy: std::max would bind to the packed field
  uint64_t end = start + v.rampDurationMs;
  return nowMs >= end ? 0 : end - std::max(nowMs, start);
}

float RampSlopePerMinute(const VarRecord& v) {
  if (!Ramping(v) || v.rampDurationMs == 0) return 0;
  return static_cast<float>((double(v.rampTarget) - v.rampStart) * 60000.0 / v.rampDurationMs);
}

bool AdvanceRamp(VarRecord& v, uint64_t nowMs) {
  if (!Ramping(v)) return false;
  float value = RampValue(v, nowMs);
  std::memcpy(v.value, &value, sizeof(value));
  if (RampRemainingMs(v, nowMs) == 0) v.rampFlags = 0;
  return true;
}

}  // namespace chanmgr
