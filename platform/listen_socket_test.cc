#include "platform/listen_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

namespace {

// A listening Unix socket with no name (autobind), and a client connected to it.
struct Pair {
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  int client = -1;
  Pair() {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(sa_family_t));
    listen(listener, 4);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    client = socket(AF_UNIX, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&a), len);
  }
  ~Pair() {
    close(listener);
    if (client >= 0) close(client);
  }
};

TEST(InheritedListenerTest, OnlyAListeningSocketIsAdopted) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_FALSE(plat::InheritedListener::Adopt(p[0]).Valid());
  close(p[0]);
  close(p[1]);
  EXPECT_FALSE(plat::InheritedListener::Adopt(-1).Valid());
  Pair pair;
  EXPECT_FALSE(plat::InheritedListener::Adopt(pair.client).Valid());  // connected, not listening
  EXPECT_TRUE(plat::InheritedListener::Adopt(pair.listener).Valid());
}

TEST(InheritedListenerTest, AcceptedConnectionReadsWritesAndTimesOut) {
  Pair pair;
  plat::InheritedListener l = plat::InheritedListener::Adopt(pair.listener);
  ASSERT_TRUE(l.WaitForConnection());
  plat::StreamConnection c = l.Accept();
  ASSERT_TRUE(c.Valid());
  char buffer[16];
  EXPECT_EQ(c.Read(buffer, sizeof buffer, 10), -1);  // nothing sent yet
  ASSERT_EQ(write(pair.client, "ping", 4), 4);
  ASSERT_EQ(c.Read(buffer, sizeof buffer, 5000), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");
  std::string big(1 << 20, 'x');
  // The peer reads nothing and goes away: the write fails instead of raising SIGPIPE.
  close(pair.client);
  pair.client = -1;
  EXPECT_FALSE(c.WriteAll(big.data(), big.size()));
  EXPECT_EQ(c.Read(buffer, sizeof buffer, 5000), 0);
}

}  // namespace
