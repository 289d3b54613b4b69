// Ramps: a numeric variable moving in a straight line from a start value to a target within a
// duration. The ramp's data travel with the record; times are wall-clock milliseconds, so that a
// mirror on another PC of the site reads the same remaining time.
#pragma once
#include <cstdint>

#include "chanmgr/chanmgr.h"

namespace chanmgr {

constexpr uint8_t kRampRunning = 1;
constexpr uint8_t kRampNotifies = 2;

// Milliseconds since 1970 (CLOCK_REALTIME).
uint64_t WallMs();

inline bool Ramping(const VarRecord& v) { return (v.rampFlags & kRampRunning) != 0; }

// Starts a ramp from start to target over seconds (> 0) at nowMs; the value becomes start.
void StartRamp(VarRecord& v, float start, float target, int32_t seconds, bool notify, uint64_t nowMs);

// The ramp's value at nowMs (its target once the duration has passed).
float RampValue(const VarRecord& v, uint64_t nowMs);
// Milliseconds left at nowMs, 0 when over or not running.
uint64_t RampRemainingMs(const VarRecord& v, uint64_t nowMs);
// Units per minute; 0 when not running.
float RampSlopePerMinute(const VarRecord& v);

// Moves a running ramp to nowMs: writes the value and ends the ramp at its target. true when
// the value was written.
bool AdvanceRamp(VarRecord& v, uint64_t nowMs);

}  // namespace chanmgr
