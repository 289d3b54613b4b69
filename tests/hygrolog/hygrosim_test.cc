// The simulator program as the demo and a user run it: on its own pseudo-terminal, reached as a
// COM port through QR_COM1.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "platform/testing/temp_dir.h"
#include "sim/transmitter/sim_com_port.h"
#include "tests/hygrolog/hygrolog_fixture.h"

namespace hygrolog_test {
namespace {

// One measurement asked of the transmitter on COM1 at 4800,E,7,1, its text up to the CR.
std::string AskOneMeasurement() {
  sim::SimComPort port(1, "48,E,7,1");
  if (!port.Ok()) return "(no port)";
  port.Write("SEND\r");
  std::string answer;
  WaitUntil([&] { return (answer += port.Read(1)).find('\r') != std::string::npos; }, 10000);
  return answer;
}

TEST(HygrosimProgram, DriftsAroundANegativeTemperatureAsAsked) {
  plat::testing::TempDir dir;
  std::string link = dir / "line";
  plat::Process sim = plat::StartProcess("\"" QR_BIN_DIR "/hygrosim\" --link \"" + link +
                                         "\" --temperature -20 --humidity 30 --seconds 60");
  ASSERT_TRUE(sim.Valid());
  ASSERT_TRUE(plat::testing::WaitForFile(link, sim, 10000)) << "exit code " << sim.ExitCode();
  setenv("QR_COM1", link.c_str(), 1);

  std::string answer = AskOneMeasurement();
  sim.Kill();
  size_t t = answer.find("T=");
  ASSERT_NE(t, std::string::npos) << answer;
  double temperature = std::strtod(answer.c_str() + t + 2, nullptr);
  EXPECT_GT(temperature, -22.0) << answer;
  EXPECT_LT(temperature, -18.0) << answer;
}

}  // namespace
}  // namespace hygrolog_test
