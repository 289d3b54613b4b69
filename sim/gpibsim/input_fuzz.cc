// What reaches gpibsim from outside: request frames on its socket (decoded, then encoded back
// unchanged) and command lines on its input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hw/gpib/sim_wire.h"
#include "sim/gpibsim/controller_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  gpib::sim::FrameReader reader;
  reader.Add(bytes);
  std::string payload;
  while (reader.Next(&payload) == gpib::sim::FrameReader::Frame) {
    gpib::sim::Request r;
    if (!gpib::sim::DecodeRequest(payload, &r)) continue;
    std::string again = gpib::sim::EncodeRequest(r);
    if (again.substr(4) != payload) std::abort();
  }
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    gpibsim::Command c = gpibsim::ParseCommand(std::string_view(bytes).substr(start, end - start));
    if (c.kind == gpibsim::Command::Bad && c.error.empty()) std::abort();
    gpibsim::ShowBytes(c.bytes);
    start = end + 1;
  }
  return 0;
}
