// The line on pseudo-terminals and loopback TCP.
#include "drivers/raw232/line.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/clock.h"
#include "platform/testing/pty_line.h"

namespace raw232 {
namespace {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Receives until some bytes came.
std::string ReceiveSome(Line& line) {
  std::string got;
  WaitUntil([&] {
    char buf[300];
    uint32_t n = 0;
    if (line.Receive(buf, sizeof buf, &n)) got.append(buf, n);
    return !got.empty();
  });
  return got;
}

std::string ReceiveOn(plat::TcpSocket& peer, size_t n) {
  std::string got;
  peer.SetReceiveTimeout(20);
  WaitUntil([&] {
    char buf[64];
    uint32_t k = 0;
    peer.Receive(buf, sizeof buf, &k);
    got.append(buf, k);
    return got.size() >= n;
  });
  return got;
}

TEST(MessageTimeTest, TtPlusNcCharactersOfTenBits) {
  EXPECT_EQ(MessageTime(50, 20, 9600), 70u);
  EXPECT_EQ(MessageTime(0, 0, 9600), 0u);
  EXPECT_EQ(MessageTime(10, 5, 0), 10u);  // a rate of 0 gives no character time
}

TEST(LineErrorTextTest, FlagsInTheirOrder) {
  EXPECT_EQ(LineErrorText("/q/Raw232", 0), "/q/Raw232: RS232 ERROR-> ");
  EXPECT_EQ(LineErrorText("Raw232", 0x8000 | 0x0001 | 0x0010 | 0x0100),
            "Raw232: RS232 ERROR-> /BREAK/MODE/RXOVER/TXFULL");
  EXPECT_EQ(LineErrorText("R", 0xFFFF), "R: RS232 ERROR-> /BREAK/FRAME/IOERROR/MODE/OVERRUN/RXOVER/RXPARITY/TXFULL");
}

TEST(SerialLineTest, ThePortNamedOpensWithItsDefinition) {
  struct Case {
    int port;
    const char* mode;
    speed_t speed;
  };
  const Case cases[] = {{3, "COM3:19200,E,7,1", B19200},
                        {12, "COM12:9600,N,8,1", B9600},  // \\.\COM12, from 9600,N,8,1
                        {2, "COM2: baud=4800 parity=N data=8 stop=1", B4800}};
  for (const Case& c : cases) {
    plat::testing::MappedPtyLine pty({c.port});
    Line line;
    ASSERT_TRUE(line.OpenLine(c.mode, 0, 0)) << c.mode;
    EXPECT_FALSE(line.IsTcp());
    termios t{};
    ASSERT_TRUE(pty.LineSettings(&t));
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.mode;
    ASSERT_TRUE(line.Send("ping"));
    EXPECT_EQ(pty.ReadUntil("ping", 5000), "ping");
    pty.Write("pong");
    EXPECT_EQ(ReceiveSome(line), "pong");
  }
}

TEST(SerialLineTest, TimedFramingTimeComesFromTheLinesRate) {
  plat::testing::MappedPtyLine pty({3});
  Line line;
  ASSERT_TRUE(line.OpenLine("COM3:9600,N,8,1", 50, 20));
  EXPECT_EQ(line.CurrentFraming().t, 70);
}

TEST(SerialLineTest, APortMappedToNothingDoesNotOpen) {
  plat::testing::MappedPtyLine pty({3});
  Line line;
  EXPECT_FALSE(line.OpenLine("COM1:9600,N,8,1", 0, 0));
}

TEST(SerialLineTest, RecoveryAfterAHangUpReopensAndJournalsInDebugMode) {
  plat::testing::MappedPtyLine pty({3});
  std::vector<std::string> journal;
  Line line([&](const std::string& l) { journal.push_back(l); });
  line.SetCurrent("COM3:9600,N,8,1", 0, 0);
  ASSERT_TRUE(line.OpenLine("COM3:9600,N,8,1", 0, 0));
  pty.Hangup();
  char buf[300];
  uint32_t n = 0;
  ASSERT_TRUE(WaitUntil([&] { return !line.Receive(buf, sizeof buf, &n); }));
  line.Recover();
  EXPECT_FALSE(line.IsOpen());  // the device is away
  ASSERT_TRUE(pty.Restore());
  line.Recover();
  EXPECT_TRUE(line.IsOpen());
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_NE(journal[0].find(": RS232 ERROR-> "), std::string::npos) << journal[0];
}

class TcpLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(listener.Valid()); }
  std::string Mode() const { return "127.0.0.1:" + std::to_string(listener.Port()); }
  plat::TcpListener listener = plat::TcpListener::Listen("127.0.0.1", 0);
};

TEST_F(TcpLineTest, ConnectsOnFirstUseAndCarriesBothWays) {
  Line line;
  line.SetCurrent(Mode(), 0, 0);
  EXPECT_TRUE(line.IsTcp());
  EXPECT_FALSE(line.IsOpen());
  char buf[300];
  uint32_t n = 0;
  ASSERT_TRUE(line.Receive(buf, sizeof buf, &n));  // connects, nothing yet
  EXPECT_EQ(n, 0u);
  plat::TcpSocket peer = listener.Accept(5000);
  ASSERT_TRUE(peer.Valid());
  ASSERT_EQ(peer.Send("21.5\r\n", 6), 6);
  EXPECT_EQ(ReceiveSome(line), "21.5\r\n");
  ASSERT_TRUE(line.Send("T?\r\n"));
  EXPECT_EQ(ReceiveOn(peer, 4), "T?\r\n");
  EXPECT_TRUE(line.CurrentFraming().tcp);
}

TEST_F(TcpLineTest, ModesThatNeverConnect) {
  Line line;
  for (const char* mode : {"127.0.0.1", "127.0.0.1.5:4001", "127.0.0.1:0", "127.0.0.1:70000", "10.0.0.1x:4001"})
    EXPECT_FALSE(line.OpenLine(mode, 0, 0)) << mode;
  std::string longMode = "127.000000000000000000000000000000000000000000.0.1:" + std::to_string(listener.Port());
  ASSERT_GT(longMode.size(), kMaxTcpMode);
  EXPECT_FALSE(line.OpenLine(longMode, 0, 0));
  EXPECT_TRUE(line.OpenLine(Mode(), 0, 0));
}

TEST_F(TcpLineTest, APeerThatClosesIsNoticedAtTheNextReceiveAndTheNextTextGoesOverANewConnection) {
  Line line;
  line.SetCurrent(Mode(), 0, 0);
  ASSERT_TRUE(line.OpenLine(Mode(), 0, 0));
  plat::TcpSocket first = listener.Accept(5000);
  ASSERT_TRUE(first.Valid());
  first.Close();
  ASSERT_TRUE(WaitUntil([&] {
    char buf[300];
    uint32_t n = 0;
    EXPECT_TRUE(line.Receive(buf, sizeof buf, &n));
    return !line.IsOpen();
  }));
  ASSERT_TRUE(line.Send("after\r\n"));  // connects again first
  plat::TcpSocket second = listener.Accept(5000);
  ASSERT_TRUE(second.Valid());
  EXPECT_EQ(ReceiveOn(second, 7), "after\r\n");
}

TEST_F(TcpLineTest, AnAddressThatDoesNotAnswerIsGivenUpWithinTheConnectLimit) {
  Line line;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(line.OpenLine("192.0.2.1:4001", 0, 0));  // a documentation address: nobody there
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kConnectTimeoutMs + 8000));
}

}  // namespace
}  // namespace raw232
