// Probe485 as a real process on a private variable manager, its probe buses simulated on
// pseudo-terminals mapped to COM ports.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "chanmgr/testing/variables.h"
#include "drivers/probe485/probe_config.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"
#include "sim/probebus/probe_bus_sim.h"
#include "tests/drivercore/driver_processes.h"

namespace probe485_test {

using plat::testing::WaitUntil;

// Quick timing for the tests: a working probe every second, one in error every two.
inline std::string FastConfig(const std::string& data, const std::string& mode = "COM2:19200,N,8,1") {
  return "[CONFIG]\nMode = " + mode +
         "\nMax_Erreurs = 3\nBase_Acq_Time = 1\nRetry_Time = 2\nIdle_Time = 5\n"
         "ReadIntervalTimeout = 10\nReadTotalTimeoutConstant = 150\n\n[DATA]\n" +
         data;
}

// A probe with fixed values that a test can tell apart by address.
inline sim::BusProbe FixedProbe(int address, sim::AnswerFormat format = sim::AnswerFormat::Percent) {
  sim::BusProbe p;
  p.address = address;
  p.format = format;
  p.fixedHumidity = 30.0f + static_cast<float>(address);
  p.fixedTemperature = 15.0f + static_cast<float>(address) / 10.0f;
  return p;
}

using chanmgr_testing::Value;
// The probes' values go through text: within a rounding of the float.
inline bool Shows(const std::string& name, float value, int state) {
  return chanmgr_testing::Shows(name, value, state, 1e-4f);
}
inline bool InError(const std::string& name) {
  int s = 0;
  Value(name, &s);
  return s == kInError;
}

class Probe485Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    // Every port the driver may name is the test's own or nothing, never this machine's.
    for (int n = 1; n <= 12; ++n) setenv(("QR_COM" + std::to_string(n)).c_str(), "none", 1);
    setenv("QR_PORTMAP", (dir_ / "ports.ini").c_str(), 1);
    setenv("QR_UI", "headless", 1);
    setenv("QR_UI_LOG", WindowLog().c_str(), 1);
    std::filesystem::create_directories(DriverFolder());
  }

  void TearDown() override { drivers_.KillAll(); }

  std::string DriverFolder() const { return instance_.Folder() + "/drivers"; }
  std::string ConfigPath() const { return DriverFolder() + "/" + probe485::kConfigFileName; }
  void WriteConfig(const std::string& text) const { ASSERT_TRUE(plat::WriteFileAtomic(ConfigPath(), text)); }
  std::string WindowLog() const { return dir_ / "windows.log"; }
  std::string Link(const std::string& name) const { return dir_ / name; }
  void MapCom(int n, const std::string& link) {
    setenv(("QR_COM" + std::to_string(n)).c_str(), link.c_str(), 1);
  }

  // A bus on its own pseudo-terminal at link, 19200,N,8,1.
  std::unique_ptr<sim::ProbeBusSim> Bus(const std::string& link, std::vector<sim::BusProbe> probes) {
    auto bus =
        std::make_unique<sim::ProbeBusSim>(sim::PseudoTerminalLine(link, "19200,N,8,1"), std::move(probes));
    EXPECT_TRUE(bus->Ok());
    return bus;
  }

  size_t Start() { return drivers_.Start(QR_BIN_DIR "/Probe485"); }
  int LoadedModule(size_t n, int timeoutMs = 10000) { return drivers_.LoadedModule(n, timeoutMs); }
  int ExitCode(size_t n, uint32_t timeoutMs = 10000) { return drivers_.ExitCode(n, timeoutMs); }

  std::string Journal() const { return instance_.Journal(); }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  drvtest::DriverProcesses drivers_;
};

}  // namespace probe485_test
