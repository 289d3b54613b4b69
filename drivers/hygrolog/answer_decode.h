// Reading the transmitter's measurement answer: "RH= 45.3 %RH T= 22.1 'C". Only the fields
// "RH=" (or "RH") and "TP" (or "T=") are relied on; the rest of the layout is the instrument's.
#pragma once
#include <string_view>

namespace hygrolog {

struct Measurement {
  float humidity = 0;     // %, limited to 0 ... 100
  float temperature = 0;  // as sent (metric units)
};

// Decodes the text of one answer (the bytes before its CR). false when the humidity or the
// temperature field is missing, or the temperature does not fit a float (a garbled line).
bool DecodeAnswer(std::string_view text, Measurement* out);

}  // namespace hygrolog
