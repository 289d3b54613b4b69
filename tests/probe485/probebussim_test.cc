// The bus simulator program as a user runs it: on its own pseudo-terminal, reached as COM2.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "drivers/probe485/probe_answer.h"
#include "platform/comm_dcb.h"
#include "platform/serial_port.h"
#include "tests/probe485/probe485_fixture.h"

namespace probe485_test {
namespace {

// One request on COM2 at 19200,N,8,1, and what came back within waitMs.
std::string Ask(int address, uint32_t waitMs) {
  plat::SerialPort port = plat::SerialPort::Open("COM2");
  plat::Dcb dcb;
  plat::CommTimeouts t;
  t.readIntervalTimeout = 20;
  t.readTotalTimeoutConstant = waitMs;
  if (!port.Valid() || !port.GetCommState(&dcb) || !plat::BuildCommDCB("19200,N,8,1", &dcb) ||
      !port.SetCommState(dcb) || !port.SetCommTimeouts(t))
    return "(no port)";
  std::string request = probe485::ProbeRequest(address);
  uint32_t done = 0;
  port.WriteFile(request.data(), static_cast<uint32_t>(request.size()), &done);
  char bytes[100] = {};
  uint32_t got = 0;
  port.ReadFile(bytes, 99, &got);
  return std::string(bytes, got);
}

TEST(ProbebussimProgram, AnswersItsProbesInTheirFormatsAndKeepsTheSilentOneQuiet) {
  plat::testing::TempDir dir;
  std::string link = dir / "line";
  plat::Process sim = plat::StartProcess("\"" QR_BIN_DIR "/probebussim\" --link \"" + link +
                                         "\" --probes 0-3,9 --short 9 --silent 2 --humidity 40 --seconds 60");
  ASSERT_TRUE(sim.Valid());
  ASSERT_TRUE(plat::testing::WaitForFile(link, sim, 10000)) << "exit code " << sim.ExitCode();
  setenv("QR_COM2", link.c_str(), 1);

  std::string one = Ask(1, 3000);
  probe485::ProbeReading r;
  ASSERT_TRUE(probe485::DecodeProbeAnswer(one, &r)) << one;
  EXPECT_EQ(one.substr(0, 4), "RH= ");
  EXPECT_EQ(one.substr(one.size() - 2), "\r\n");
  EXPECT_NEAR(r.humidity, 40.5, 2.01);
  std::string nine = Ask(9, 3000);
  EXPECT_EQ(nine.substr(0, 3), "H= ") << nine;
  EXPECT_EQ(Ask(2, 300), "");  // silent
  EXPECT_EQ(Ask(5, 300), "");  // nobody there
  sim.Kill();
  unsetenv("QR_COM2");
}

}  // namespace
}  // namespace probe485_test
