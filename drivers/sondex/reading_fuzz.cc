// The probe's stream as it comes off the line, in reads of varying sizes: whatever arrives, the
// buffer never overflows and an accepted reading is a temperature of the probe's range.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drivers/sondex/probe.h"
#include "drivers/sondex/reading_decode.h"

namespace {

class FuzzLine : public sondex::ProbeLine {
 public:
  explicit FuzzLine(std::string bytes) : bytes_(std::move(bytes)) {}
  bool OpenPort(const std::string&) override { return true; }
  void ClosePort() override {}
  void ResetPort() override {}
  uint32_t ReadRaw(char* buffer, uint32_t size) override {
    uint32_t chunk = bytes_.empty() ? 0 : static_cast<uint8_t>(bytes_[0]) % 40 + 1;
    uint32_t n = std::min({size, chunk, static_cast<uint32_t>(bytes_.size())});
    bytes_.copy(buffer, n);
    bytes_.erase(0, n);
    return n;
  }

 private:
  std::string bytes_;
};

bool InRange(float v) { return v >= -999.99f && v <= 999.99f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::optional<float> r = sondex::FindReading(bytes);
  if (r && !InRange(*r)) std::abort();
  FuzzLine line(bytes);
  plat::ManualClock clock;
  sondex::ProbeReader probe(line, clock);
  probe.TryPort("COM1:19,N,8,1");
  for (int poll = 0; poll < 64; ++poll) {
    probe.Poll();
    if (probe.Buffered() >= sondex::ProbeReader::kDropAt) std::abort();
  }
  float v = 0;
  probe.Read(&v);
  if (!InRange(v)) std::abort();
  return 0;
}
