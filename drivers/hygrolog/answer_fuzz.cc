// The transmitter's answers as they come off the line: decoded alone, and collected by the poll
// from reads of varying sizes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drivers/hygrolog/transmitter.h"

namespace {

class FuzzLine : public hygrolog::TransmitterLine {
 public:
  explicit FuzzLine(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Open(const std::string&) override { return open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  void Write(std::string_view) override {}
  uint32_t Read(char* buffer, uint32_t size) override {
    uint32_t chunk = bytes_.empty() ? 0 : static_cast<uint8_t>(bytes_[0]) % 64 + 1;
    uint32_t n = std::min({size, chunk, static_cast<uint32_t>(bytes_.size())});
    bytes_.copy(buffer, n);
    bytes_.erase(0, n);
    return n;
  }
  void PurgeAndClear() override {}

 private:
  std::string bytes_;
  bool open_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  hygrolog::Measurement m;
  if (hygrolog::DecodeAnswer(bytes, &m) &&
      (!(m.humidity >= 0 && m.humidity <= 100) || !std::isfinite(m.temperature)))
    std::abort();
  FuzzLine line(bytes);
  plat::ManualClock clock;
  hygrolog::Transmitter t(line, clock);
  t.UsePort("COM1:48,E,7,1", true);
  for (int poll = 0; poll < 64; ++poll) t.Poll();
  float v = 0;
  if (t.ValueValid() && (t.Read(1, &v), !(v >= 0 && v <= 100))) std::abort();
  return 0;
}
