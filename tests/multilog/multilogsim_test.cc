// The simulator program as a user runs it: on its own pseudo-terminal, reached as a COM port.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/comm_dcb.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/testing/temp_dir.h"
#include "tests/drivercore/driver_fixture.h"

namespace multilog_test {
namespace {

// The answer line (up to its CR) to one command on COM1 at 4800,N,8,1.
std::string Ask(const std::string& command) {
  plat::SerialPort port = plat::SerialPort::Open("COM1");
  plat::Dcb dcb;
  plat::CommTimeouts atOnce;
  atOnce.readIntervalTimeout = plat::MAXDWORD;
  if (!port.Valid() || !port.GetCommState(&dcb) || !plat::BuildCommDCB("48,N,8,1", &dcb) ||
      !port.SetCommState(dcb) || !port.SetCommTimeouts(atOnce))
    return "(no port)";
  uint32_t done = 0;
  port.WriteFile(command.data(), static_cast<uint32_t>(command.size()), &done);
  std::string answer;
  drvtest::WaitUntil(
      [&] {
        char bytes[64];
        uint32_t got = 0;
        if (port.ReadFile(bytes, sizeof bytes, &got)) answer.append(bytes, got);
        return answer.find('\r') != std::string::npos;
      },
      10000);
  return answer;
}

TEST(MultilogsimProgram, AnswersItsModelAndAFixedChannel) {
  plat::testing::TempDir dir;
  std::string link = dir / "line";
  plat::Process sim = plat::StartProcess("\"" QR_BIN_DIR "/multilogsim\" --link \"" + link +
                                         "\" --channel C=-12 --temperature -20 --seconds 60");
  ASSERT_TRUE(sim.Valid());
  ASSERT_TRUE(plat::testing::WaitForFile(link, sim, 10000)) << "exit code " << sim.ExitCode();
  setenv("QR_COM1", link.c_str(), 1);
  EXPECT_EQ(Ask("A?MOD\r"), "Multilog \r");
  EXPECT_EQ(Ask("C?X  \r"), "-12\r");
  int tenths = std::atoi(Ask("A?X  \r").c_str());
  EXPECT_GT(tenths, -220);
  EXPECT_LT(tenths, -180);
  sim.Kill();
}

TEST(MultilogsimProgram, HelpAndBadOptions) {
  plat::Process help = plat::StartProcess("\"" QR_BIN_DIR "/multilogsim\" --help");
  help.Wait(10000);
  EXPECT_EQ(help.ExitCode(), 0);
  plat::Process bad = plat::StartProcess("\"" QR_BIN_DIR "/multilogsim\" --channel Z=5");
  bad.Wait(10000);
  EXPECT_EQ(bad.ExitCode(), 2);
}

}  // namespace
}  // namespace multilog_test
