// The reference's answers as they come off the line: decoded alone, and polled from reads of
// varying sizes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drivers/calref/scripted_line.h"
#include "drivers/tempcheck/tempcheck_dialogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::array<float, tempcheck::kChannels> values{};
  tempcheck::DecodeKeys(bytes, values);
  for (float v : values)
    if (!std::isfinite(v)) std::abort();
  calref::testing::ScriptedLine line;
  calref::testing::CountingBench bench;
  line.open = true;
  for (size_t at = 0; at < bytes.size();) {
    size_t chunk = static_cast<uint8_t>(bytes[at]) % 64 + 1;
    line.input.push_back(bytes.substr(at, chunk));
    at += chunk;
  }
  tempcheck::TempcheckDialogue d(line, bench);
  for (int poll = 0; poll < 64; ++poll) d.Poll();
  for (int i = 0; i < tempcheck::kChannels; ++i)
    if (!std::isfinite(d.Value(i))) std::abort();
  return 0;
}
