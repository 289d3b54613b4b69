// The serial port on pseudo-terminals: naming through the port map, line settings, time-outs,
// purge, exclusive use, and a device that goes away and comes back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/testing/pty_line.h"
#include "platform/testing/wait.h"

namespace plat {
namespace {

class SerialPortPty : public ::testing::Test {
 protected:
  void SetUp() override {
    line_ = std::make_unique<testing::MappedPtyLine>(std::initializer_list<int>{3, 12});
    ASSERT_TRUE(line_->Ok());
  }
  void TearDown() override { line_.reset(); }

  SerialPort OpenConfigured(std::string_view name, std::string_view def) {
    SerialPort p = SerialPort::Open(name);
    Dcb d;
    EXPECT_TRUE(p.GetCommState(&d));
    EXPECT_TRUE(BuildCommDCB(def, &d));
    EXPECT_TRUE(p.SetCommState(d));
    CommTimeouts t;
    t.readIntervalTimeout = MAXDWORD;
    EXPECT_TRUE(p.SetCommTimeouts(t));
    return p;
  }

  std::string ReadAll(SerialPort& p) {
    char buf[256];
    uint32_t n = 0;
    EXPECT_TRUE(p.ReadFile(buf, sizeof buf, &n));
    return std::string(buf, n);
  }

  // Gathers what the port reads until it holds n bytes; a loaded machine may take its time to
  // pass the far end's bytes on.
  std::string ReadBytes(SerialPort& p, size_t n) {
    std::string got;
    plat::testing::WaitUntil(
        [&] {
          got += ReadAll(p);
          return got.size() >= n;
        },
        kPatienceMs);
    return got;
  }
  static constexpr uint32_t kPatienceMs = 10000;

  std::unique_ptr<testing::MappedPtyLine> line_;
};

// Pseudo-terminals keep the speed and the stop bits but force 8 bits without parity, so the line
// shows those two; GetCommState gives the whole block back.
TEST_F(SerialPortPty, DefinitionReachesTheLine) {
  struct Case {
    const char* def;
    speed_t speed;
    bool twoStops;
  };
  const Case cases[] = {
      {"96,N,8,1", B9600, false},
      {"48,E,7,1", B4800, false},
      {"19,O,8,2", B19200, true},
      {"baud=115200 parity=N data=8 stop=1", B115200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.def);
    SerialPort p = OpenConfigured("COM3", c.def);
    ASSERT_TRUE(p.Valid());
    termios t{};
    ASSERT_TRUE(line_->LineSettings(&t));
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
    Dcb want, got;
    ASSERT_TRUE(BuildCommDCB(c.def, &want));
    ASSERT_TRUE(p.GetCommState(&got));
    EXPECT_EQ(got.byteSize, want.byteSize);
    EXPECT_EQ(got.parity, want.parity);
  }
}

// Windows takes any rate a device can run at; the classic termios table lacks many of them.
TEST_F(SerialPortPty, RatesOutsideTheClassicTableReachTheLine) {
  for (uint32_t rate : {14400u, 56000u, 128000u, 9600u}) {
    SCOPED_TRACE(rate);
    SerialPort p = OpenConfigured("COM3", std::to_string(rate) + ",N,8,1");
    ASSERT_TRUE(p.Valid());
    uint32_t onLine = 0;
    ASSERT_TRUE(line_->LineSpeed(&onLine));
    EXPECT_EQ(onLine, rate);
    Dcb got;
    ASSERT_TRUE(p.GetCommState(&got));
    EXPECT_EQ(got.baudRate, rate);
  }
}

// Texts that parse but that no line runs with are refused when the port is configured, with a
// reason naming the setting, and the line keeps what it had.
TEST_F(SerialPortPty, SettingsTheLineCannotTakeAreRefusedWholeWithTheirReason) {
  struct Case {
    const char* def;
    const char* reason;
  };
  const Case cases[] = {
      {"24,s,8,1.5", "1.5 stop bits with 8 data bits"},
      {"baud=19200 data=7 stop=1.5", "1.5 stop bits with 7 data bits"},
      {"96,N,5,2", "2 stop bits with 5 data bits"},
      {"0,N,8,1", "a baud rate of 0"},
  };
  SerialPort p = OpenConfigured("COM3", "48,N,8,2");
  ASSERT_TRUE(p.Valid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.def);
    Dcb d;
    ASSERT_TRUE(p.GetCommState(&d));
    ASSERT_TRUE(BuildCommDCB(c.def, &d));
    EXPECT_FALSE(p.SetCommState(d));
    EXPECT_NE(p.StateError().find(c.reason), std::string::npos) << p.StateError();
    termios t{};
    ASSERT_TRUE(line_->LineSettings(&t));
    EXPECT_EQ(cfgetospeed(&t), B4800);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    ASSERT_TRUE(p.GetCommState(&d));
    EXPECT_EQ(d.baudRate, 4800u);
  }
  Dcb five;
  ASSERT_TRUE(p.GetCommState(&five));
  ASSERT_TRUE(BuildCommDCB("96,N,5,1.5", &five));
  EXPECT_TRUE(p.SetCommState(five)) << p.StateError();
}

TEST_F(SerialPortPty, PortTwelveOpensOnlyInTheDeviceNamespaceForm) {
  EXPECT_FALSE(SerialPort::Open("COM12").Valid());
  SerialPort p = OpenConfigured("\\\\.\\COM12", "96,N,8,1");
  ASSERT_TRUE(p.Valid());
  uint32_t n = 0;
  ASSERT_TRUE(p.WriteFile("hi", 2, &n));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(line_->ReadUntil("hi", kPatienceMs), "hi");
}

TEST_F(SerialPortPty, OpenIsExclusiveUntilClosed) {
  SerialPort a = SerialPort::Open("COM3");
  ASSERT_TRUE(a.Valid());
  EXPECT_FALSE(SerialPort::Open("COM3").Valid());
  a.Close();
  EXPECT_TRUE(SerialPort::Open("COM3").Valid());
}

TEST_F(SerialPortPty, ImmediateReadReturnsWhatHasArrived) {
  SerialPort p = OpenConfigured("COM3", "96,N,8,1");
  EXPECT_EQ(ReadAll(p), "");
  ASSERT_TRUE(line_->Write("21.5\r"));
  EXPECT_EQ(ReadBytes(p, 5), "21.5\r");
}

TEST_F(SerialPortPty, IntervalAndTotalTimeoutsBoundARead) {
  SerialPort p = OpenConfigured("COM3", "19,N,8,1");
  CommTimeouts t;
  t.readIntervalTimeout = 50;
  t.readTotalTimeoutConstant = 300;
  ASSERT_TRUE(p.SetCommTimeouts(t));
  char buf[100];
  uint32_t n = 99;
  uint32_t start = timeGetTime();
  ASSERT_TRUE(p.ReadFile(buf, sizeof buf, &n));  // silence: the total time-out ends it
  EXPECT_EQ(n, 0u);
  EXPECT_GE(timeGetTime() - start, 290u);

  t.readTotalTimeoutConstant = 5000;
  ASSERT_TRUE(p.SetCommTimeouts(t));
  ASSERT_TRUE(line_->Write("RH= 45.3\r"));
  start = timeGetTime();
  ASSERT_TRUE(p.ReadFile(buf, sizeof buf, &n));  // the gap after the answer ends it
  EXPECT_EQ(std::string(buf, n), "RH= 45.3\r");
  EXPECT_LT(timeGetTime() - start, 4000u);
}

TEST_F(SerialPortPty, WaitForFirstByteAndWholeRequestForms) {
  SerialPort p = OpenConfigured("COM3", "96,N,8,1");
  CommTimeouts t;
  t.readIntervalTimeout = MAXDWORD;
  t.readTotalTimeoutMultiplier = MAXDWORD;
  t.readTotalTimeoutConstant = 200;
  ASSERT_TRUE(p.SetCommTimeouts(t));
  char buf[16];
  uint32_t n = 9;
  uint32_t start = timeGetTime();
  ASSERT_TRUE(p.ReadFile(buf, sizeof buf, &n));  // nothing within the constant
  EXPECT_EQ(n, 0u);
  EXPECT_GE(timeGetTime() - start, 190u);
  t.readTotalTimeoutConstant = 3 * kPatienceMs;  // room for a loaded machine: the byte ends it
  ASSERT_TRUE(p.SetCommTimeouts(t));
  ASSERT_TRUE(line_->Write("A"));
  start = timeGetTime();
  ASSERT_TRUE(p.ReadFile(buf, sizeof buf, &n));  // the first byte ends the wait
  EXPECT_EQ(std::string(buf, n), "A");
  EXPECT_LT(timeGetTime() - start, 2 * kPatienceMs);

  ASSERT_TRUE(p.SetCommTimeouts(CommTimeouts{}));  // no time-out: the whole request
  std::thread far([&] {
    for (const char* part : {"12", "34", "56"}) {
      Sleep(20);
      line_->Write(part);
    }
  });
  ASSERT_TRUE(p.ReadFile(buf, 6, &n));
  far.join();
  EXPECT_EQ(std::string(buf, n), "123456");
}

TEST_F(SerialPortPty, PurgeDropsPendingInputAndClearErrorCountsTheQueue) {
  SerialPort p = OpenConfigured("COM3", "96,N,8,1");
  ASSERT_TRUE(line_->Write("stale"));
  ComStat st;
  uint32_t errors = 77;
  bool cleared = true;
  plat::testing::WaitUntil(
      [&] {
        cleared = p.ClearCommError(&errors, &st);
        return !cleared || st.inQueue >= 5;
      },
      kPatienceMs);
  ASSERT_TRUE(cleared);
  EXPECT_EQ(st.inQueue, 5u);
  EXPECT_EQ(errors, 0u);
  ASSERT_TRUE(p.PurgeComm(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
  EXPECT_EQ(ReadAll(p), "");
}

TEST_F(SerialPortPty, RtsToggleAndTransmitEmptyWait) {
  SerialPort p = OpenConfigured("COM3", "baud=19200 parity=N data=8 stop=1");
  Dcb d;
  ASSERT_TRUE(p.GetCommState(&d));
  d.rtsControl = RtsControl::Toggle;
  d.dtrControl = DtrControl::Disable;
  ASSERT_TRUE(p.SetCommState(d));
  uint32_t none = 0;
  EXPECT_FALSE(p.WaitCommEvent(&none));  // no mask yet
  ASSERT_TRUE(p.SetCommMask(EV_TXEMPTY));
  EXPECT_FALSE(p.SetCommMask(0x0001));
  uint32_t n = 0, ev = 0;
  ASSERT_TRUE(p.WriteFile("1 SEND\r", 7, &n));
  ASSERT_TRUE(p.WaitCommEvent(&ev));
  EXPECT_EQ(ev, EV_TXEMPTY);
  EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "1 SEND\r");
}

TEST_F(SerialPortPty, DeviceThatGoesAwayFailsAndOpensAgainWhenBack) {
  SerialPort p = OpenConfigured("COM3", "96,N,8,1");
  ASSERT_TRUE(p.Valid());
  line_->Hangup();
  char buf[16];
  uint32_t n = 0;
  EXPECT_FALSE(p.ReadFile(buf, sizeof buf, &n));
  EXPECT_FALSE(p.WriteFile("x", 1, &n));
  EXPECT_FALSE(p.ClearCommError(nullptr, nullptr));
  p.Close();
  EXPECT_FALSE(SerialPort::Open("COM3").Valid());  // nothing under the name now

  ASSERT_TRUE(line_->Restore());
  p = OpenConfigured("COM3", "96,N,8,1");
  ASSERT_TRUE(p.Valid());
  ASSERT_TRUE(line_->Write("back"));
  EXPECT_EQ(ReadBytes(p, 4), "back");
}

TEST_F(SerialPortPty, ClosedPortRefusesEverything) {
  SerialPort p;
  char buf[4];
  uint32_t n = 1;
  Dcb d;
  EXPECT_FALSE(p.ReadFile(buf, 4, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(p.WriteFile(buf, 4, &n));
  EXPECT_FALSE(p.GetCommState(&d));
  EXPECT_FALSE(p.PurgeComm(PURGE_RXCLEAR));
  EXPECT_FALSE(p.ClearCommError(nullptr, nullptr));
}

}  // namespace
}  // namespace plat
