// Bus answers as they come off the line: decoded alone, and through a whole query.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drivers/probe485/probe_network.h"

namespace {

class FuzzLine : public probe485::BusLine {
 public:
  explicit FuzzLine(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Open() override { return true; }
  bool IsOpen() const override { return true; }
  void Close() override {}
  bool ClearError() override { return true; }
  void PurgeInput() override {}
  bool Write(std::string_view) override { return true; }
  void WaitSent() override {}
  std::string Read(size_t maxBytes) override {
    std::string r = bytes_.substr(0, maxBytes);
    bytes_.erase(0, r.size());
    return r;
  }

 private:
  std::string bytes_;
};

class NoSink : public probe485::VariableSink {
 public:
  void Write(int, float value) override {
    if (!std::isfinite(value)) std::abort();
  }
  void PutInError(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  probe485::ProbeReading r;
  if (probe485::DecodeProbeAnswer(bytes, &r) && !(std::isfinite(r.humidity) && std::isfinite(r.temperature)))
    std::abort();
  FuzzLine line(bytes);
  NoSink sink;
  plat::ManualClock clock;
  probe485::ProbeEntry p;
  p.temperatureVariable = 0;
  p.humidityVariable = 1;
  probe485::ProbeNetwork network(probe485::BusSettings{}, {p}, line, sink, clock);
  for (int turn = 0; turn < 8; ++turn) network.Step();
  auto f = network.Counters().Read();
  if (f.good > f.total) std::abort();
  return 0;
}
