// The simulator program as a user runs it: on its own pseudo-terminal, reached as a COM port.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/comm_dcb.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/testing/temp_dir.h"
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

  plat::SerialPort port = plat::SerialPort::Open("COM1");
  plat::Dcb dcb;
  plat::CommTimeouts atOnce;
  atOnce.readIntervalTimeout = plat::MAXDWORD;
  ASSERT_TRUE(port.Valid() && port.GetCommState(&dcb) && plat::BuildCommDCB("19,N,8,1", &dcb) &&
              port.SetCommState(dcb) && port.SetCommTimeouts(atOnce));
  std::string stream;
  drvtest::WaitUntil(
      [&] {
        char bytes[64];
        uint32_t got = 0;
        if (port.ReadFile(bytes, sizeof bytes, &got)) stream.append(bytes, got);
        return stream.size() >= 24;
      },
      10000);
  sim.Kill();
  ASSERT_GE(stream.size(), 24u);
  EXPECT_EQ(stream.substr(0, 24), "-005,20 -005,20 -005,20 ");
}

TEST(SondexsimProgram, HelpAndBadOptions) {
  plat::Process help = plat::StartProcess("\"" QR_BIN_DIR "/sondexsim\" --help");
  help.Wait(10000);
  EXPECT_EQ(help.ExitCode(), 0);
  plat::Process bad = plat::StartProcess("\"" QR_BIN_DIR "/sondexsim\" --fault loud");
  bad.Wait(10000);
  EXPECT_EQ(bad.ExitCode(), 2);
}

}  // namespace
}  // namespace sondex_test
