// A channel's output range and the converter code of a value in it.
#pragma once
#include <cstdint>
#include <string_view>

namespace anaout {

constexpr int kMaxCode = 4095;  // 12-bit converter

struct OutputRange {
  float min = 0;
  float max = 0;
};

// The value clamped into the range and scaled linearly onto 0 to 4095, rounded half up. A range
// with max equal to min has no scale: it gives code 0, the bottom of the converter, as does a
// value or range that leaves no number (NaN).
int ScaleToCode(float value, const OutputRange& range);

// Applies a channel's parameter text, "min=4, max=20": at most 82 characters after leading
// spaces and 7 comma-separated items "key=value" (keys min and max, any case; a value that is
// no number is 0). The items apply in order; an item without '=' ends the list. false for a
// text too long, too many items, or an unknown key, which stops there (the items before it stay
// applied).
bool ParseRange(std::string_view text, OutputRange* range);

}  // namespace anaout
