// The probes' bus protocol: the request "SEND nn" with CR LF to the probe at address nn, and its
// answer, a text holding "H=" (also as "RH=") with the relative humidity and "T=" with the
// temperature ("RH= 45.3 %RH T= 22.1 'C"); the text around the two fields is the probe's own.
#pragma once
#include <string>
#include <string_view>

namespace probe485 {

// "SEND %02i\r\n": the address with at least two digits.
std::string ProbeRequest(int address);

struct ProbeReading {
  float humidity = 0;
  float temperature = 0;
};

// The answer text (the bytes read, up to a NUL). The numbers are read after "H=" and "T=" as
// decimal texts, blanks skipped (no digits there, "nan" or "inf" too, reads 0). false without
// both fields, or when a number does not fit a float (a garbled answer is no measurement).
bool DecodeProbeAnswer(std::string_view text, ProbeReading* out);

}  // namespace probe485
