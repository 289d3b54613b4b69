// The simulator program as a user runs it: on its own pseudo-terminal, reached as a COM port.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/process.h"
#include "platform/testing/temp_dir.h"
#include "sim/transmitter/sim_com_port.h"
#include "tests/drivercore/driver_fixture.h"

namespace sondex_test {
namespace {

TEST(SondexsimProgram, StreamsItsReadingOnceTheLineIsAtItsSpeed) {
  plat::testing::TempDir dir;
  std::string link = dir / "line";
  plat::Process sim = plat::StartProcess("\"" QR_BIN_DIR "/sondexsim\" --link \"" + link +
                                         "\" --value -5.2 --period 50 --seconds 60");
  ASSERT_TRUE(sim.Valid());
  ASSERT_TRUE(plat::testing::WaitForFile(link, sim, 10000)) << "exit code " << sim.ExitCode();
  setenv("QR_COM1", link.c_str(), 1);

  sim::SimComPort port(1, "19,N,8,1");
  ASSERT_TRUE(port.Ok());
  std::string stream;
  drvtest::WaitUntil([&] { return (stream += port.Read(1)).size() >= 24; }, 10000);
  sim.Kill();
  ASSERT_GE(stream.size(), 24u);
  EXPECT_EQ(stream.substr(0, 24), "-005,20 -005,20 -005,20 ");
}

}  // namespace
}  // namespace sondex_test
