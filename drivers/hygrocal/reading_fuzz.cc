// The reference's answers as they come off the line: decoded alone, and polled from reads of
// varying sizes once the set-up is done.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drivers/calref/scripted_line.h"
#include "drivers/hygrocal/hygrocal_dialogue.h"
#include "drivers/hygrocal/reading_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  hygrocal::Reading r;
  if (hygrocal::DecodeReading(bytes, &r) && (!(r.humidity >= 0 && r.humidity <= 100) || !std::isfinite(r.temperature)))
    std::abort();
  calref::testing::ScriptedLine line;
  calref::testing::CountingBench bench;
  line.answers = {{"SERI H", "x\r"}, {"UNIT M", "x\r"}, {"SMODE STOP", "STOP\r"}};
  hygrocal::HygrocalDialogue d(line, bench);
  for (int poll = 0; poll < 9; ++poll) d.Poll();
  for (size_t at = 0; at < bytes.size();) {
    size_t chunk = static_cast<uint8_t>(bytes[at]) % 64 + 1;
    line.input.push_back(bytes.substr(at, chunk));
    at += chunk;
  }
  for (int poll = 0; poll < 64; ++poll) d.Poll();
  if (!(d.Value(1) >= 0 && d.Value(1) <= 100) || !std::isfinite(d.Value(0))) std::abort();
  return 0;
}
