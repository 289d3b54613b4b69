// One acquisition cycle of 128 numeric channels with a trivial device (RunCycle: pending
// parameters, ReadChannel, SetV for each channel) beside 128 bare SetV calls, in the same run on
// the same private variable manager. The skeleton's own cost is the difference; goal: the cycle
// within 1.2x of the bare writes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/stats.h"
#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "drivercore/channel_table.h"

namespace {

constexpr int kChannels = 128;
constexpr int kRounds = 2000;
constexpr int kRepeats = 15;

class TrivialDevice : public drv::Driver {
 public:
  TrivialDevice() : Driver(Initial()) {}
  static drv::DriverSettings Initial() {
    drv::DriverSettings s;
    s.channelCount = kChannels;
    return s;
  }
  drv::ChannelDef GetChannelDef(int i) override { return {"Bench_" + std::to_string(i), false, 2, 0}; }
  bool OpenDevice(std::string*) override { return true; }
  void PollDevice() override { ++cycle_; }
  bool ApplyChannelParams(int, const char*) override { return false; }  // they stay waiting
  int32_t ReadChannel(int channel, char* value) override {
    float v = static_cast<float>(cycle_ + channel);
    std::memcpy(value, &v, sizeof v);
    return 1;
  }

 private:
  int cycle_ = 0;
};

template <typename F>
double NsPerRound(F round) {
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r) round(r);
  std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
  return d.count() / kRounds;
}

}  // namespace

int main() {
  chanmgr_testing::InstanceOptions options;
  options.maxVar = 4096;
  chanmgr_testing::PrivateInstance instance(options);
  if (!instance.Ready()) {
    std::fprintf(stderr, "drivercore_bench: the variable manager did not start\n");
    return 1;
  }
  TrivialDevice device;
  drv::ChannelTable table(GetMAXVAR());
  uint32_t self = 0;
  if (!table.RegisterChannels(device, {}, "", &self)) {
    std::fprintf(stderr, "drivercore_bench: registration failed\n");
    return 1;
  }
  std::vector<int> bare;
  for (int i = 0; i < kChannels; ++i)
    bare.push_back(CreateV(("Bare_" + std::to_string(i)).c_str(), kTypeNumeric, false));

  std::vector<double> cycle, writes;
  for (int rep = 0; rep < kRepeats; ++rep) {  // interleaved, so that drift hits both alike
    cycle.push_back(NsPerRound([&](int) { table.RunCycle(device); }));
    writes.push_back(NsPerRound([&](int r) {
      for (int i = 0; i < kChannels; ++i) {
        float v = static_cast<float>(r + i);
        SetV(bare[i], &v, true, 0, 0);
      }
    }));
  }
  double c = bench::Median(cycle), w = bench::Median(writes);
  // Parameters waiting on one channel (refused every cycle): every cycle looks at them all.
  PostParamsV(table.ChannelVar(0), "Gain=1");
  std::vector<double> scanning;
  for (int rep = 0; rep < kRepeats; ++rep)
    scanning.push_back(NsPerRound([&](int) { table.RunCycle(device); }));
  double s = bench::Median(scanning);
  std::printf("RunCycle, %d channels, trivial device: %10.0f ns per cycle\n", kChannels, c);
  std::printf("%d bare SetV calls:                  %10.0f ns\n", kChannels, w);
  std::printf("ratio: %.2f (goal: at most 1.20)\n", c / w);
  std::printf("RunCycle while parameters wait:       %10.0f ns per cycle (ratio %.2f)\n", s, s / w);
  return 0;
}
