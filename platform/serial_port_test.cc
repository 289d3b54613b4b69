#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "platform/test_temp_dir.h"

namespace plat {
namespace {

struct DcbCase {
  const char* text;
  std::optional<Dcb> expect;  // nullopt: refused
};

Dcb Make(uint32_t baud, Parity p, uint8_t size, StopBits stop) {
  Dcb d;
  d.baudRate = baud;
  d.parity = p;
  d.byteSize = size;
  d.stopBits = stop;
  return d;
}

TEST(BuildCommDCB, ShortAndLongFormsAndDeviceNames) {
  Dcb hs = Make(9600, Parity::None, 8, StopBits::One);
  hs.outxCtsFlow = true;
  hs.dtrControl = DtrControl::Handshake;
  Dcb xon = Make(19200, Parity::None, 8, StopBits::One);
  xon.outX = xon.inX = true;
  Dcb rtsToggle = Make(19200, Parity::None, 8, StopBits::One);
  rtsToggle.rtsControl = RtsControl::Toggle;
  rtsToggle.dtrControl = DtrControl::Disable;
  const DcbCase cases[] = {
      {"48,E,7,1", Make(4800, Parity::Even, 7, StopBits::One)},
      {"48,N,8,1", Make(4800, Parity::None, 8, StopBits::One)},
      {"19,N,8,1", Make(19200, Parity::None, 8, StopBits::One)},
      {"96,N,8,1", Make(9600, Parity::None, 8, StopBits::One)},
      {"9600,N,8,1", Make(9600, Parity::None, 8, StopBits::One)},
      {"11,o,8,2", Make(110, Parity::Odd, 8, StopBits::Two)},
      {"15,M,7,1.5", Make(150, Parity::Mark, 7, StopBits::OneHalf)},
      {"30,s,5,1", Make(300, Parity::Space, 5, StopBits::One)},
      {"60,N,8,1", Make(600, Parity::None, 8, StopBits::One)},
      {"12,N,8,1", Make(1200, Parity::None, 8, StopBits::One)},
      {"24,N,8,1", Make(2400, Parity::None, 8, StopBits::One)},
      {"115200,N,8,1", Make(115200, Parity::None, 8, StopBits::One)},
      {"96,N,8,1,p", hs},
      {"19,N,8,1,x", xon},
      {"COM3:96,N,8,1", Make(9600, Parity::None, 8, StopBits::One)},
      {"COM12:96,N,8,1", Make(9600, Parity::None, 8, StopBits::One)},
      {"baud=9600 parity=N data=8 stop=1", Make(9600, Parity::None, 8, StopBits::One)},
      {"COM2: baud=9600 parity=N data=8 stop=1", Make(9600, Parity::None, 8, StopBits::One)},
      {"COM1: baud=19200 parity=n data=8 stop=1", Make(19200, Parity::None, 8, StopBits::One)},
      {"BAUD=4800 PARITY=E DATA=7 STOP=2", Make(4800, Parity::Even, 7, StopBits::Two)},
      {"baud=19200 parity=N data=8 stop=1 rts=tg dtr=off", rtsToggle},
      {"96", Make(9600, Parity::None, 8, StopBits::One)},  // the others keep their value
      {"", std::nullopt},
      {"COM3:", std::nullopt},
      {"96,X,8,1", std::nullopt},
      {"96,N,9,1", std::nullopt},
      {"96,N,8,3", std::nullopt},
      {"abc,N,8,1", std::nullopt},
      {"0,N,8,1", std::nullopt},
      {"96,N,8,1,z", std::nullopt},
      {"96,N,8,1,x,7", std::nullopt},
      {"baud=9600 parity=N data=8 stop=1 colour=red", std::nullopt},
      {"baud= parity=N", std::nullopt},
      {"baud=9600 parity", std::nullopt},
      {"rts=maybe", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Dcb d = Make(9600, Parity::None, 8, StopBits::One);
    d.outX = true;  // flow control starts disabled unless the text asks for it
    Dcb before = d;
    bool ok = BuildCommDCB(c.text, &d);
    ASSERT_EQ(ok, c.expect.has_value());
    EXPECT_EQ(d, ok ? *c.expect : before);
  }
}

TEST(BuildCommDCB, KeepsAbortOnErrorAndUnnamedFields) {
  Dcb d;
  d.abortOnError = true;
  d.rtsControl = RtsControl::Disable;
  ASSERT_TRUE(BuildCommDCB("48,E,7,1", &d));
  EXPECT_TRUE(d.abortOnError);
  EXPECT_EQ(d.rtsControl, RtsControl::Disable);
}

TEST(ComPortNumber, DosNamesStopAtNineAndTheNamespaceFormHasNoLimit) {
  const std::pair<const char*, int> cases[] = {
      {"COM1", 1},     {"com9", 9},       {"COM10", 0},        {"COM12", 0},
      {"\\\\.\\COM12", 12}, {"\\\\.\\COM3", 3}, {"\\\\.\\com255", 255}, {"COM0", 0},
      {"COM", 0},      {"COM3:", 0},      {"LPT1", 0},         {"\\\\.\\COM", 0},
      {"/dev/ttyS0", 0}, {"COM03", 0},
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
