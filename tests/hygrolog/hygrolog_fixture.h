// Hygrolog as a real process on a private variable manager, its transmitters simulated on
// pseudo-terminals mapped to COM ports.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "chanmgr/testing/variables.h"
#include "platform/process.h"
#include "platform/testing/pty_line.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"
#include "platform/thread_queue.h"
#include "sim/transmitter/transmitter_sim.h"
#include "tests/drivercore/driver_processes.h"

namespace hygrolog_test {

using chanmgr_testing::Shows;
using chanmgr_testing::Value;
using plat::testing::WaitUntil;

// Fixed values, so that a test knows what the driver must publish.
inline sim::TransmitterFaults Fixed(float humidity, float temperature) {
  sim::TransmitterFaults f;
  f.humidity = humidity;
  f.temperature = temperature;
  return f;
}

class HygrologTest : public ::testing::Test {
 protected:
  explicit HygrologTest(int cyclePeriodMs = 50) : instance_({.period500 = cyclePeriodMs}) {}

  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    // Every port a scan may try is the test's own or nothing, never this machine's.
    for (int n = 1; n <= 4; ++n) setenv(("QR_COM" + std::to_string(n)).c_str(), "none", 1);
    setenv("QR_PORTMAP", (dir_ / "ports.ini").c_str(), 1);
    // Windows of the drivers close by themselves and are written down.
    setenv("QR_UI", "headless", 1);
    setenv("QR_UI_LOG", WindowLog().c_str(), 1);
  }

  void TearDown() override { drivers_.KillAll(); }

  std::string WindowLog() const { return dir_ / "windows.log"; }
  // Whether the window titled title shows within 5 s.
  bool WindowShows(const std::string& title) const {
    return WaitUntil(
        [&] { return plat::testing::ReadBytes(WindowLog()).find("window\t" + title) != std::string::npos; },
        5000);
  }
  std::string Link(int n) const { return dir_ / ("com" + std::to_string(n)); }
  void MapCom(int n) { setenv(("QR_COM" + std::to_string(n)).c_str(), Link(n).c_str(), 1); }

  // A transmitter on COMn (4800,E,7,1).
  sim::TransmitterSim& Transmitter(int n, const sim::TransmitterFaults& faults = Fixed(45.3f, 22.1f)) {
    MapCom(n);
    sims_.push_back(std::make_unique<sim::TransmitterSim>(sim::PseudoTerminalLine(Link(n), "48,E,7,1")));
    EXPECT_TRUE(sims_.back()->Ok());
    sims_.back()->SetFaults(faults);
    return *sims_.back();
  }
  // A line on COMn with nothing at its far end.
  plat::testing::PtyLine& EmptyLine(int n) {
    MapCom(n);
    lines_.push_back(std::make_unique<plat::testing::PtyLine>(Link(n)));
    return *lines_.back();
  }

  size_t Start(const std::string& parameter) { return drivers_.Start(QR_BIN_DIR "/Hygrolog", parameter); }
  int LoadedModule(size_t n, int timeoutMs = 10000) { return drivers_.LoadedModule(n, timeoutMs); }
  int ExitCode(size_t n, uint32_t timeoutMs = 10000) { return drivers_.ExitCode(n, timeoutMs); }

  std::string Journal() const { return instance_.Journal(); }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::vector<std::unique_ptr<sim::TransmitterSim>> sims_;
  std::vector<std::unique_ptr<plat::testing::PtyLine>> lines_;
  drvtest::DriverProcesses drivers_;
};

// Writes of variables to the calling thread, one per SetV: each cycle writes each channel once.
class Writes {
 public:
  explicit Writes(const std::vector<std::string>& names) {
    plat::EnsureMessageQueue();
    for (const auto& n : names) {
      int id = SearchV(n.c_str());
      ids_.push_back(id);
      EXPECT_TRUE(SetVNotify(id, true, nullptr)) << n;
    }
  }
  // Forgets the writes not taken yet.
  void Drain() {
    plat::Msg m{};
    while (plat::PeekMessage(&m, true)) {
    }
  }
  // The index (in the names given) of the next variable written, -1 after timeoutMs.
  int Next(uint32_t timeoutMs = 3000) {
    plat::Msg m{};
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      if (plat::GetMessageTimeout(&m, 50) != static_cast<int>(kMsgChange)) continue;
      for (size_t i = 0; i < ids_.size(); ++i)
        if (static_cast<uint64_t>(ids_[i]) == m.wParam) return static_cast<int>(i);
    }
    return -1;
  }

 private:
  std::vector<int> ids_;
};

}  // namespace hygrolog_test
