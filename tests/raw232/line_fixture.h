// Raw232 (and the drivers that talk through it) as real processes on a private variable manager,
// the instrument simulated on a pseudo-terminal mapped to a COM port or on a loopback TCP port.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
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
#include "sim/line/line_sim.h"
#include "tests/drivercore/driver_processes.h"

namespace line_test {

using chanmgr_testing::Text;
using chanmgr_testing::Value;
using plat::testing::WaitUntil;

class LineTest : public ::testing::Test {
 protected:
  explicit LineTest(int cyclePeriodMs = 50) : instance_({.period500 = cyclePeriodMs}) {}

  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    // Every port a scan may try is the test's own or nothing, never this machine's.
    for (int n = 1; n <= 4; ++n) setenv(("QR_COM" + std::to_string(n)).c_str(), "none", 1);
    setenv("QR_PORTMAP", (dir_ / "ports.ini").c_str(), 1);
    setenv("QR_UI", "headless", 1);
    setenv("QR_UI_LOG", (dir_ / "windows.log").c_str(), 1);
    std::filesystem::create_directories(DriverFolder());
  }

  void TearDown() override { drivers_.KillAll(); }

  std::string DriverFolder() const { return GetPath(7); }
  std::string Link(int n) const { return dir_ / ("com" + std::to_string(n)); }
  void MapCom(int n) { setenv(("QR_COM" + std::to_string(n)).c_str(), Link(n).c_str(), 1); }

  // The far end of COMn for the test itself.
  plat::testing::PtyLine& Pty(int n) {
    MapCom(n);
    ptys_.push_back(std::make_unique<plat::testing::PtyLine>(Link(n)));
    EXPECT_TRUE(ptys_.back()->Ok());
    return *ptys_.back();
  }
  // A simulated instrument on COMn.
  sim::LineSim& Instrument(int n, std::vector<sim::LineReply> table) {
    MapCom(n);
    sim::LineSimOptions o;
    o.table = std::move(table);
    sims_.push_back(std::make_unique<sim::LineSim>(sim::PtyEnd(Link(n)), o));
    EXPECT_TRUE(sims_.back()->Ok());
    return *sims_.back();
  }
  // A simulated instrument behind a converter on a loopback TCP port.
  sim::LineSim& TcpInstrument(std::vector<sim::LineReply> table) {
    sim::LineSimOptions o;
    o.table = std::move(table);
    sims_.push_back(std::make_unique<sim::LineSim>(sim::TcpEnd("127.0.0.1", 0), o));
    EXPECT_TRUE(sims_.back()->Ok());
    return *sims_.back();
  }

  void WriteLineConfig(const std::string& text, const std::string& file = "QR_raw232.inf") {
    std::ofstream(DriverFolder() + file, std::ios::binary) << text;
  }

  size_t Start(const std::string& program, const std::string& parameter = "") {
    return drivers_.Start(QR_BIN_DIR "/" + program, parameter);
  }
  int LoadedModule(size_t n, int timeoutMs = 10000) { return drivers_.LoadedModule(n, timeoutMs); }
  int ExitCode(size_t n, uint32_t timeoutMs = 10000) { return drivers_.ExitCode(n, timeoutMs); }

  static bool SetText(const std::string& name, const std::string& text) {
    return SetV(SearchV(name.c_str()), text.c_str(), true, 0, 0);
  }
  static int State(const std::string& name) {
    int s = 0;
    Value(name, &s);
    return s;
  }

  std::string Journal() const { return instance_.Journal(); }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::vector<std::unique_ptr<plat::testing::PtyLine>> ptys_;
  std::vector<std::unique_ptr<sim::LineSim>> sims_;
  drvtest::DriverProcesses drivers_;
};

}  // namespace line_test
