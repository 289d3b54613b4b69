// The pipe's stream layer on socketpairs: how messages leave, waits that would block, and the
// time-outs that bound a stalled, trickling or half-sent peer.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/pipe.h"
#include "platform/posix/pipe_internal.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"

namespace {

using plat::Pipe;
using plat::PipeError;

// A settings folder of its own, where the TLS side makes its certificate.
class PipeStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QR_CONFIG_DIR", (temp_.path() + "/cfg").c_str(), 1);
    mkdir((temp_.path() + "/cfg").c_str(), 0700);
  }
  plat::testing::TempDir temp_;
};

// The stream under a pipe, on one end of a socketpair; the other end stays raw in *peer. A
// stream pair's buffers are as small as the kernel allows, so that a large write fills them (a
// packet pair keeps its own: a packet must fit whole).
Pipe SocketPairPipe(int* peer, uint32_t ioTimeoutMs, int type = SOCK_STREAM) {
  int fd[2];
  if (socketpair(AF_UNIX, type, 0, fd) != 0) return Pipe::Failed(PipeError::InvalidFunction);
  for (int f : fd) {
    if (type != SOCK_STREAM) break;
    int small = 1;  // raised to the kernel's minimum
    setsockopt(f, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(f, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  *peer = fd[1];
  auto sock = std::make_unique<plat::pipeimpl::Socket>(fd[0]);
  sock->SetIoTimeout(ioTimeoutMs);
  return plat::pipeimpl::MakePipe(plat::pipeimpl::MakePlainStream(std::move(sock)), 0);
}

// A pipe over the raw end, for tests that need two pipe ends.
Pipe PeerPipe(int peer, uint32_t ioTimeoutMs) {
  auto sock = std::make_unique<plat::pipeimpl::Socket>(peer);
  sock->SetIoTimeout(ioTimeoutMs);
  return plat::pipeimpl::MakePipe(plat::pipeimpl::MakePlainStream(std::move(sock)), 0);
}

int MsSince(std::chrono::steady_clock::time_point t0) {
  return int(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

// Each send of a SOCK_SEQPACKET pair is read back alone: small messages written together leave in
// one send, and a large one's first bytes fill the send of what precedes it.
TEST(PipeSocket, MessagesWrittenTogetherLeaveInAsFewSendsAsFit) {
  int peer = -1;
  Pipe a = SocketPairPipe(&peer, 3000, SOCK_SEQPACKET);
  ASSERT_TRUE(a.Valid());
  std::vector<uint8_t> body(100000, 0x5a);
  struct Case {
    size_t bodySize;
    std::vector<long> sends;
  } cases[] = {{744, {4 + 4 + 4 + 744}}, {0, {4 + 4 + 4}}, {100000, {16384, 4 + 4 + 4 + 100000 - 16384}}};
  for (const Case& c : cases) {
    plat::PipeMessage two[] = {{"R_2", 4}, {body.data(), c.bodySize}};
    std::thread writer([&] { EXPECT_TRUE(a.WriteMessages(two, 2)); });
    std::vector<long> sends;
    std::vector<char> buf(200000);
    for (long total = 0; total < long(12 + c.bodySize);) {
      pollfd p{peer, POLLIN, 0};
      ASSERT_GT(poll(&p, 1, 20000), 0);
      sends.push_back(long(recv(peer, buf.data(), buf.size(), 0)));
      ASSERT_GT(sends.back(), 0);
      total += sends.back();
    }
    writer.join();
    EXPECT_EQ(sends, c.sends) << c.bodySize;
  }
  close(peer);
}

// Reads and writes that would block wait for the peer; what crosses is whole and in order.
TEST(PipeSocket, ReadsAndWritesThatWouldBlockWaitForThePeer) {
  int peer = -1;
  Pipe a = SocketPairPipe(&peer, 20000);
  Pipe b = PeerPipe(peer, 20000);
  std::vector<uint8_t> big(1 << 20);
  for (size_t k = 0; k < big.size(); ++k) big[k] = uint8_t(k * 13);
  std::string readBack;
  std::thread reader([&] {  // reads before anything was written
    std::vector<uint8_t> buf(big.size());
    size_t got = 0;
    if (b.Read(buf.data(), 10, &got)) readBack = std::string(reinterpret_cast<char*>(buf.data()), got);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the writer fills the buffers
    EXPECT_TRUE(b.Read(buf.data(), buf.size(), &got));
    EXPECT_TRUE(got == big.size() && std::equal(big.begin(), big.end(), buf.begin()));
    EXPECT_TRUE(b.Read(buf.data(), buf.size(), &got));
    readBack += std::string(reinterpret_cast<char*>(buf.data()), got);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(a.Write("first", 5));
  plat::PipeMessage two[] = {{big.data(), big.size()}, {"last", 4}};
  EXPECT_TRUE(a.WriteMessages(two, 2));
  reader.join();
  EXPECT_EQ(readBack, "firstlast");
}

// A peer that stops reading, or stops in the middle of a message, still meets the time-out.
TEST(PipeSocket, APeerThatStallsMeetsTheTimeOut) {
  int peer = -1;
  Pipe writer = SocketPairPipe(&peer, 300);
  std::vector<uint8_t> big(4 << 20);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(writer.Write(big.data(), big.size()));
  EXPECT_EQ(writer.LastError(), PipeError::Timeout);
  EXPECT_GE(MsSince(t0), 250);
  close(peer);

  Pipe reader = SocketPairPipe(&peer, 300);
  const char part[] =
      "\x64\0\0\0"
      "only ten b";  // 100 bytes announced, 10 sent
  ASSERT_EQ(send(peer, part, sizeof part - 1, 0), long(sizeof part - 1));
  char buf[200];
  size_t got = 0;
  t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(reader.Read(buf, sizeof buf, &got));
  EXPECT_EQ(reader.LastError(), PipeError::Timeout);
  EXPECT_GE(MsSince(t0), 250);
  EXPECT_LT(MsSince(t0), plat::testing::kPatienceMs);
  close(peer);
}

// A peer that trickles a byte now and then never resets the deadline of a log-on.
TEST(PipeSocket, ATricklingPeerMeetsTheDeadline) {
  int fd[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
  plat::pipeimpl::Socket s(fd[0]);
  s.SetIoTimeout(5000);
  s.SetDeadlineIn(300);
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (int i = 0; i < 1000 && !done; ++i) {
      if (send(fd[1], "x", 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  char buf[1000];
  auto t0 = std::chrono::steady_clock::now();
  long total = 0;
  for (long k; (k = s.Recv(buf, sizeof buf)) > 0;) total += k;
  done = true;
  trickle.join();
  EXPECT_TRUE(s.timedOut());
  EXPECT_GE(MsSince(t0), 250);
  EXPECT_LT(MsSince(t0), plat::testing::kPatienceMs);
  EXPECT_GT(total, 0);
  close(fd[1]);
}

// Over TLS, reads take whatever has arrived (several records at once): a record that stops half
// way is still waited for only as long as the time-out.
TEST_F(PipeStreamTest, ATlsRecordThatStopsHalfWayMeetsTheTimeOut) {
  using namespace plat::pipeimpl;
  std::string err;
  Settings settings = LoadSettings();
  SSL_CTX* serverCtx = ServerContext(settings, &err);
  SSL_CTX* clientCtx = ClientContext();
  ASSERT_TRUE(serverCtx && clientCtx) << err;
  int fd[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
  std::unique_ptr<Stream> server;
  std::thread handshake([&] {
    auto sock = std::make_unique<Socket>(fd[1]);
    sock->SetIoTimeout(5000);
    server = MakeTlsStream(std::move(sock), serverCtx, true, "");
  });
  auto sock = std::make_unique<Socket>(fd[0]);
  sock->SetIoTimeout(5000);
  auto client = MakeTlsStream(std::move(sock), clientCtx, false, "PCA");
  handshake.join();
  ASSERT_TRUE(client && server);
  client->socket().SetIoTimeout(300);
  Pipe p = MakePipe(std::move(client), 0);
  plat::PipeMessage two[] = {{"one", 3}, {"two", 3}};
  ASSERT_TRUE(SendFrames(*server, two, 2) && SendFrame(*server, "three", 5));
  char buf[100];
  size_t got = 0;
  std::string all;
  for (int i = 0; i < 3 && p.Read(buf, sizeof buf, &got); ++i) all += std::string(buf, got) + ",";
  EXPECT_EQ(all, "one,two,three,");
  const char half[] =
      "\x17\x03\x03\x00\x40"
      "ten bytes.";  // a record of 64 bytes, 10 sent
  ASSERT_EQ(send(server->socket().fd(), half, sizeof half - 1, MSG_NOSIGNAL), long(sizeof half - 1));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(p.Read(buf, sizeof buf, &got));
  EXPECT_EQ(p.LastError(), PipeError::Timeout);
  EXPECT_GE(MsSince(t0), 250);
  EXPECT_LT(MsSince(t0), plat::testing::kPatienceMs);
  p = Pipe();
  server.reset();
  FreeContext(serverCtx);
  FreeContext(clientCtx);
}

}  // namespace
