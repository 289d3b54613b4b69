// The reference transmitter's measurement: "RH 45.3 TP 22.1" (then CR LF). The humidity is the
// number two characters after the first "RH", the temperature the one two characters after the
// first "TP"; the rest of the layout is the instrument's.
#pragma once
#include <string_view>

namespace hygrocal {

struct Reading {
  float humidity = 0;     // %, limited to 0 ... 100
  float temperature = 0;  // 'C
};

// false when either field is missing or the temperature does not fit a float (a garbled line).
bool DecodeReading(std::string_view text, Reading* out);

}  // namespace hygrocal
