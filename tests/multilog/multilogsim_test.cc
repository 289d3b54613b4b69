// The simulator program as a user runs it: on its own pseudo-terminal, reached as a COM port.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/process.h"
#include "platform/testing/temp_dir.h"
#include "sim/transmitter/sim_com_port.h"
#include "tests/drivercore/driver_fixture.h"

namespace multilog_test {
namespace {

// The answer line (up to its CR) to one command on COM1 at 4800,N,8,1.
std::string Ask(const std::string& command) {
  sim::SimComPort port(1, "48,N,8,1");
  if (!port.Ok()) return "(no port)";
  port.Write(command);
  std::string answer;
  drvtest::WaitUntil([&] { return (answer += port.Read(1)).find('\r') != std::string::npos; }, 10000);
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

}  // namespace
}  // namespace multilog_test
