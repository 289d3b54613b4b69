// The drivers' port access on pseudo-terminals.
#include "drivercore/serial_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "drivercore/port_open.h"
#include "platform/testing/pty_line.h"

namespace drv {
namespace {

TEST(PlanPort, PortsFromTenUseTheDeviceNamespaceAndTheTextAfterTheColon) {
  struct Case {
    const char* settings;
    bool namespaceForAll;
    const char* device;
    const char* definition;
  };
  const Case cases[] = {
      {"COM12:96,N,8,1", false, "\\\\.\\COM12", "96,N,8,1"},
      {"COM3:96,N,8,1", false, "COM3", "COM3:96,N,8,1"},
      {"COM1: baud=9600 parity=N data=8 stop=1", false, "COM1", "COM1: baud=9600 parity=N data=8 stop=1"},
      {"COM10:baud=19200 parity=N data=8 stop=1", false, "\\\\.\\COM10", "baud=19200 parity=N data=8 stop=1"},
      {"COM2:19200,N,8,1", true, "\\\\.\\COM2", "COM2:19200,N,8,1"},
      {"COM12", false, "\\\\.\\COM12", "COM12"},
      {"COMx:96,N,8,1", false, "COM0", "COMx:96,N,8,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    PortPlan p = PlanPort(c.settings, c.namespaceForAll);
    EXPECT_EQ(p.device, c.device);
    EXPECT_EQ(p.definition, c.definition);
  }
}

class SerialAccessPty : public ::testing::Test {
 protected:
  void SetUp() override {
    line_ = std::make_unique<plat::testing::MappedPtyLine>(std::initializer_list<int>{3, 12});
    ASSERT_TRUE(line_->Ok());
  }
  void TearDown() override { line_.reset(); }
  speed_t LineSpeed() {
    termios t{};
    EXPECT_TRUE(line_->LineSettings(&t));
    return cfgetospeed(&t);
  }
  static size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  }
  // Lets bytes written by the far end reach the port's input queue (a loaded machine may take
  // its time to pass them on).
  void Settle() {
    const uint32_t start = plat::timeGetTime();
    while (plat::timeGetTime() - start < kPatienceMs) {
      plat::ComStat st;
      if (!port_.Port().ClearCommError(nullptr, &st) || st.inQueue > 0) return;
      usleep(2000);
    }
  }
  static constexpr uint32_t kPatienceMs = 10000;

  std::unique_ptr<plat::testing::MappedPtyLine> line_;
  plat::ManualClock clock_;
  SerialAccess port_{clock_};
};

TEST_F(SerialAccessPty, NamingAndDefinitionForPortTwelveAndPortThree) {
  ASSERT_TRUE(port_.OpenPort("COM12:96,N,8,1"));
  EXPECT_EQ(LineSpeed(), B9600);
  port_.ClosePort();
  ASSERT_TRUE(port_.OpenPort("COM3:48,E,7,1"));
  EXPECT_EQ(LineSpeed(), B4800);
  plat::Dcb d;
  ASSERT_TRUE(port_.Port().GetCommState(&d));
  EXPECT_TRUE(d.abortOnError);
  EXPECT_EQ(d.parity, plat::Parity::Even);
  EXPECT_EQ(d.byteSize, 7);
  EXPECT_EQ(port_.PortSettings(), "COM3:48,E,7,1");
  port_.ClosePort();
  EXPECT_FALSE(port_.OpenPort("COM3:96,Q,8,1"));  // a bad definition leaves no port
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_FALSE(port_.OpenPort("COM4:96,N,8,1"));
}

// A definition that parses but that the line cannot run with leaves no port, and the journal
// line (echoed on stderr) names the setting.
TEST_F(SerialAccessPty, SettingsTheLineRefusesAreNamedWhenTheOpenFails) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(port_.OpenPort("COM3:96,N,8,1.5"));
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_NE(said.find("COM3: "), std::string::npos) << said;
  EXPECT_NE(said.find("1.5 stop bits with 8 data bits"), std::string::npos) << said;
  ASSERT_TRUE(port_.OpenPort("COM3:14400,N,8,1"));
  plat::Dcb d;
  ASSERT_TRUE(port_.Port().GetCommState(&d));
  EXPECT_EQ(d.baudRate, 14400u);
}

TEST_F(SerialAccessPty, WriteLineAppendsTheTerminatorOnlyWhenThereIsOne) {
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  port_.SetLineTerminator('\r');
  ASSERT_TRUE(port_.WriteLine("A?MOD"));
  EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "A?MOD\r");
  EXPECT_EQ(port_.LastCommand(), "A?MOD\r");
  port_.SetLineTerminator('\0');
  ASSERT_TRUE(port_.WriteLine("A?MOD"));
  std::string sent = line_->ReadUntil("A?MOD", kPatienceMs);
  sent += line_->ReadFor(50);  // and nothing after it
  EXPECT_EQ(sent, "A?MOD");
}

TEST_F(SerialAccessPty, CompleteLineIsCutAtItsTerminator) {
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  port_.SetLineTerminator('\r');
  ASSERT_TRUE(line_->Write("21.5\r22.0\r"));
  Settle();
  std::string got;
  EXPECT_TRUE(port_.ReadLine(&got, true));
  EXPECT_EQ(got, "21.5");
  EXPECT_EQ(port_.ReadErrorCount(), 0);
}

TEST_F(SerialAccessPty, PartialLineWithoutRepeatIsCopiedAndNotCounted) {
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  port_.SetLineTerminator('\r');
  ASSERT_TRUE(line_->Write("21.5"));
  Settle();
  std::string got = "old";
  EXPECT_FALSE(port_.ReadLine(&got, false));
  EXPECT_EQ(got, "21.5");
  EXPECT_EQ(port_.ReadErrorCount(), 0);
  EXPECT_EQ(line_->ReadFor(50), "");  // nothing repeated
}

TEST_F(SerialAccessPty, PartialLineWithRepeatCountsResetsAndRepeatsTheCommand) {
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  port_.SetLineTerminator('\r');
  ASSERT_TRUE(port_.WriteLine("A?MOD"));
  EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "A?MOD\r");
  ASSERT_TRUE(line_->Write("21.5"));
  Settle();
  std::string got = "old";
  EXPECT_FALSE(port_.ReadLine(&got, true));
  EXPECT_EQ(got, "old");
  EXPECT_EQ(port_.ReadErrorCount(), 1);
  EXPECT_TRUE(port_.IsOpen());
  EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "A?MOD\r");
}

TEST_F(SerialAccessPty, GarbageWithoutTerminatorIsAMissAndNulEndsTheText) {
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  port_.SetLineTerminator('\r');
  ASSERT_TRUE(port_.WriteLine("A?MOD"));
  EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "A?MOD\r");
  ASSERT_TRUE(line_->WriteGarbage(200));
  Settle();
  std::string got = "old";
  EXPECT_FALSE(port_.ReadLine(&got, true));
  EXPECT_EQ(got, "old");
  EXPECT_EQ(port_.ReadErrorCount(), 1);
  EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "A?MOD\r");
  ASSERT_TRUE(line_->Write(std::string("MOD\0 8\r", 7)));
  Settle();
  EXPECT_FALSE(port_.ReadLine(&got, false));  // the text ends at the NUL, before any CR
  EXPECT_EQ(got, "MOD");
}

TEST_F(SerialAccessPty, FiveMissesCloseThePortAndTheNextReadOpensItAgain) {
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  port_.SetLineTerminator('\r');
  ASSERT_TRUE(port_.WriteLine("A?MOD"));
  // The far end takes each byte as it comes, as an instrument does (a purge drops what is unsent).
  EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "A?MOD\r");
  std::string got;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FALSE(port_.ReadLine(&got, true));
    EXPECT_EQ(port_.ReadErrorCount(), i);
    EXPECT_TRUE(port_.IsOpen());
    EXPECT_FALSE(port_.PortFailed());
    EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "A?MOD\r");  // repeated after the reset
  }
  EXPECT_FALSE(port_.ReadLine(&got, true));
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_TRUE(port_.PortFailed());
  EXPECT_EQ(line_->ReadFor(50), "");

  // A read on the closed port fails, which resets (re-opens) the port.
  EXPECT_FALSE(port_.ReadLine(&got, false));
  EXPECT_TRUE(port_.IsOpen());
  EXPECT_FALSE(port_.PortFailed());
  EXPECT_EQ(port_.ReadErrorCount(), 0);
}

TEST_F(SerialAccessPty, SuccessfulOpenClearsCountAndFailure) {
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  std::string got;
  for (int i = 0; i < SerialAccess::kMaxMisses; ++i) port_.ReadLine(&got, true);
  ASSERT_TRUE(port_.PortFailed());
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  EXPECT_FALSE(port_.PortFailed());
  EXPECT_EQ(port_.ReadErrorCount(), 0);
}

// Opening again a port that is open (a driver that re-opens with other settings) gives the port
// with the new settings, and a loop of re-opens and resets, also while the device is gone, keeps
// no descriptor behind.
TEST_F(SerialAccessPty, OpeningAnOpenPortAgainWorksAndReopenLoopsKeepNoDescriptor) {
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  ASSERT_TRUE(port_.OpenPort("COM3:96,N,8,1"));
  EXPECT_EQ(LineSpeed(), B9600);
  port_.ClosePort();

  const size_t before = OpenDescriptors();
  std::string got;
  char raw[8];
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
    port_.ResetPort();
    port_.ReadLine(&got, true);
    port_.ReadRaw(raw, sizeof raw);
  }
  port_.ClosePort();
  EXPECT_EQ(OpenDescriptors(), before);
  line_->Hangup();
  for (int i = 0; i < 50; ++i) port_.ReadLine(&got, true);
  ASSERT_TRUE(line_->Restore());
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  port_.ClosePort();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(SerialAccessPty, ReadRawOnAClosedPortReopensIt) {
  ASSERT_TRUE(port_.OpenPort("COM3:19,N,8,1"));
  port_.ClosePort();
  char buf[32];
  EXPECT_EQ(port_.ReadRaw(buf, sizeof buf), 0u);
  ASSERT_TRUE(port_.IsOpen());
  ASSERT_TRUE(line_->Write("+021.37"));
  Settle();
  ASSERT_EQ(port_.ReadRaw(buf, sizeof buf), 7u);
  EXPECT_EQ(std::string(buf, 7), "+021.37");
}

TEST_F(SerialAccessPty, FarEndThatDisappearsAndComesBack) {
  ASSERT_TRUE(port_.OpenPort("COM3:48,N,8,1"));
  port_.SetLineTerminator('\r');
  line_->Hangup();
  std::string got;
  EXPECT_FALSE(port_.ReadLine(&got, false));  // the failed read resets; nothing to open
  EXPECT_FALSE(port_.IsOpen());
  uint32_t before = clock_.NowMs();
  EXPECT_FALSE(port_.WriteLine("A?MOD"));
  EXPECT_GE(clock_.NowMs() - before, 100u);  // reset, 100 ms, one more try

  ASSERT_TRUE(line_->Restore());
  EXPECT_FALSE(port_.ReadLine(&got, false));  // this failed read re-opens the port
  ASSERT_TRUE(port_.IsOpen());
  ASSERT_TRUE(port_.WriteLine("A?MOD"));
  EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "A?MOD\r");
  ASSERT_TRUE(line_->Write("MOD 8\r"));
  Settle();
  EXPECT_TRUE(port_.ReadLine(&got, true));
  EXPECT_EQ(got, "MOD 8");
}

}  // namespace
}  // namespace drv
