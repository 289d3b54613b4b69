#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "platform/testing/temp_dir.h"

namespace plat {
namespace {

TEST(ComPortNumber, DosNamesStopAtNineAndTheNamespaceFormHasNoLimit) {
  const std::pair<const char*, int> cases[] = {
      {"COM1", 1},
      {"com9", 9},
      {"COM10", 0},
      {"COM12", 0},
      {"\\\\.\\COM12", 12},
      {"\\\\.\\COM3", 3},
      {"\\\\.\\com255", 255},
      {"COM0", 0},
      {"COM", 0},
      {"COM3:", 0},
      {"LPT1", 0},
      {"\\\\.\\COM", 0},
      {"/dev/ttyS0", 0},
      {"COM03", 0},
  };
  for (const auto& [name, n] : cases) EXPECT_EQ(ComPortNumber(name), n) << name;
}

TEST(ComPortDevice, EnvironmentOverridesAndNoneMapsToNothing) {
  setenv("QR_PORTMAP", "/nonexistent/ports.ini", 1);
  unsetenv("QR_COM7");
  EXPECT_EQ(ComPortDevice(7), "/dev/ttyS6");
  setenv("QR_COM7", "/dev/pts/42", 1);
  EXPECT_EQ(ComPortDevice(7), "/dev/pts/42");
  setenv("QR_COM7", "none", 1);
  EXPECT_EQ(ComPortDevice(7), "");
  EXPECT_FALSE(SerialPort::Open("COM7").Valid());
  EXPECT_EQ(ComPortDevice(0), "");
  unsetenv("QR_COM7");
}

TEST(ComPortDevice, PortMapFileGivesTheDeviceAndTheEnvironmentWins) {
  testing::TempDir dir;
  std::string map = dir.Write("ports.ini", "[Ports]\r\nCOM5 = /dev/ttyUSB0\r\ncom6=none\r\n");
  setenv("QR_PORTMAP", map.c_str(), 1);
  unsetenv("QR_COM5");
  unsetenv("QR_COM6");
  EXPECT_EQ(ComPortDevice(5), "/dev/ttyUSB0");
  EXPECT_EQ(ComPortDevice(6), "");
  EXPECT_EQ(ComPortDevice(8), "/dev/ttyS7");
  setenv("QR_COM5", "/dev/pts/9", 1);
  EXPECT_EQ(ComPortDevice(5), "/dev/pts/9");
  unsetenv("QR_COM5");
  unsetenv("QR_PORTMAP");
}

TEST(LineErrorLatch, CountsSinceTheBaseLineBecomeTheErrorWordUntilTaken) {
  LineErrorLatch latch;
  latch.Observe({5, 1, 2, 3, 0});  // what the line counted before it was opened
  EXPECT_EQ(latch.Word(), 0u);
  latch.Observe({6, 1, 2, 4, 0});
  EXPECT_EQ(latch.Word(), CE_FRAME | CE_BREAK);
  latch.Observe({6, 2, 3, 4, 1});
  EXPECT_EQ(latch.Take(), CE_FRAME | CE_BREAK | CE_OVERRUN | CE_RXPARITY | CE_RXOVER);
  EXPECT_EQ(latch.Word(), 0u);
  latch.Observe({6, 2, 3, 4, 1});
  EXPECT_EQ(latch.Word(), 0u);
  latch.Observe({6, 2, 3, 4, 0});  // a counter that wraps still counts as new errors
  EXPECT_EQ(latch.Word(), CE_RXOVER);
}

}  // namespace
}  // namespace plat
