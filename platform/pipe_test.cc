#include "platform/pipe.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/instance.h"
#include "platform/posix/pipe_internal.h"
#include "platform/testing/instance_support.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"

namespace {

using plat::Pipe;
using plat::PipeError;
using plat::PipeServer;

// A free TCP port on a loopback address, for a server about to listen there.
int FreePort(const char* addr) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, addr, &a.sin_addr);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

using plat::testing::ReadBytes;

// One process plays both PCs: the server "PCA" at 127.0.0.2 and this client "PCB" at 127.0.0.3.
// Both read the same settings folder; their stores are different files.
class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    setenv("QR_CONFIG_DIR", (dir_ + "/cfg").c_str(), 1);
    setenv("QR_COMPUTERNAME", "PCB", 1);
    port_ = FreePort("127.0.0.2");
    WriteIni("");
  }
  void WriteIni(const std::string& extraServer, const std::string& extraHosts = "", int ioTimeoutMs = 3000) {
    mkdir((dir_ + "/cfg").c_str(), 0700);
    std::ofstream(dir_ + "/cfg/pipe.ini") << "[Hosts]\nPCA=127.0.0.2:" << port_ << "\nPCB=127.0.0.3\n"
                                          << extraHosts << "[Server]\nListen=127.0.0.2:" << port_
                                          << "\nLogonTimeoutMs=" << logonTimeoutMs_ << "\nFailDelayMs=10\n"
                                          << extraServer << "[Client]\nIoTimeoutMs=" << ioTimeoutMs << "\n";
  }

  std::unique_ptr<PipeServer> Serve(int instances = 6) {
    PipeError e;
    auto s = PipeServer::Create("\\\\.\\pipe\\TESTPIPE", instances, &e);
    EXPECT_TRUE(s) << int(e);
    return s;
  }

  void AddUser() {
    std::string err;
    ASSERT_TRUE(plat::AddPipeUser("labuser7", "s3cret-Pass", &err)) << err;
  }

  plat::testing::TempDir temp_;
  std::string dir_;
  int port_ = 0;
  int logonTimeoutMs_ = 10000;  // a log-on may be slow on a busy machine
};

// Serves one request per message on instance i: echoes it, answers "BIG<n>" with "BIG" and n
// bytes, or "TWO<n>" with "TWO", n bytes and "END" written at once.
void EchoThread(PipeServer* s, int i) {
  for (;;) {
    Pipe p = s->Connect(i);
    if (!p.Valid()) return;
    std::vector<char> buf(1000);
    size_t got = 0;
    while (p.Read(buf.data(), buf.size(), &got)) {
      std::string req(buf.data(), got);
      if (req.rfind("BIG", 0) == 0 || req.rfind("TWO", 0) == 0) {
        std::vector<uint8_t> big(size_t(std::atol(req.c_str() + 3)));
        for (size_t k = 0; k < big.size(); ++k) big[k] = uint8_t(k * 7);
        plat::PipeMessage three[] = {{req.data(), 3}, {big.data(), big.size()}, {"END", 3}};
        bool sent =
            req[0] == 'B' ? p.Write("BIG", 3) && p.Write(big.data(), big.size()) : p.WriteMessages(three, 3);
        if (!sent) break;
      } else if (!p.Write(req.data(), req.size())) {
        break;
      }
    }
  }
}

struct Served {
  std::unique_ptr<PipeServer> server;
  std::vector<std::thread> threads;
  Served(std::unique_ptr<PipeServer> s, int n) : server(std::move(s)) {
    for (int i = 0; i < n; ++i) threads.emplace_back(EchoThread, server.get(), i);
  }
  ~Served() {
    server->Close();
    for (auto& t : threads) t.join();
  }
};

std::string Transact(Pipe& p, const std::string& req) {
  char reply[200];
  size_t got = 0;
  if (!p.Transact(req.data(), req.size(), reply, sizeof reply, &got)) return "<failed>";
  return std::string(reply, got);
}

TEST_F(PipeTest, LocalMessagesKeepTheirBoundariesAndLongOnesComeInParts) {
  Served s(Serve(), 1);
  Pipe p = plat::OpenPipe("\\\\.\\pipe\\TESTPIPE");
  ASSERT_TRUE(p.Valid()) << int(p.LastError());
  EXPECT_EQ(Transact(p, "hello"), "hello");
  EXPECT_EQ(Transact(p, std::string("a\0b", 3)), std::string("a\0b", 3));

  // A message longer than the buffer: MoreData, the rest on the next read.
  ASSERT_TRUE(p.Write("0123456789", 10));
  char part[4];
  size_t got = 0;
  EXPECT_FALSE(p.Read(part, 4, &got));
  EXPECT_EQ(p.LastError(), PipeError::MoreData);
  EXPECT_EQ(std::string(part, got), "0123");
  char rest[20];
  ASSERT_TRUE(p.Read(rest, sizeof rest, &got));
  EXPECT_EQ(std::string(rest, got), "456789");
  // Our own computer's name is the local pipe too.
  Pipe byName = plat::OpenPipe("\\\\pcb\\PIPE\\TESTPIPE");
  EXPECT_TRUE(byName.Valid());
}

TEST_F(PipeTest, ByteModeReadsAMultiMegabyteMessageInPieces) {
  Served s(Serve(), 1);
  Pipe p = plat::OpenPipe("\\\\.\\pipe\\TESTPIPE");
  ASSERT_TRUE(p.Valid());
  const size_t n = 6 * 1024 * 1024 + 17;
  char head[10];
  size_t got = 0;
  std::string req = "BIG" + std::to_string(n);
  ASSERT_TRUE(p.Transact(req.data(), req.size(), head, sizeof head, &got));
  ASSERT_TRUE(p.SetReadMode(Pipe::ReadMode::Byte));
  std::vector<uint8_t> data(n);
  size_t have = 0, pieces = 0;
  while (have < n) {
    ASSERT_TRUE(p.Read(data.data() + have, std::min<size_t>(32000, n - have), &got));
    ASSERT_GT(got, 0u);
    have += got;
    ++pieces;
  }
  EXPECT_GE(pieces, n / 32000);
  for (size_t k = 0; k < n; k += 4099) ASSERT_EQ(data[k], uint8_t(k * 7)) << k;
  ASSERT_TRUE(p.SetReadMode(Pipe::ReadMode::Message));
  EXPECT_EQ(Transact(p, "after"), "after");
}

// Messages written together may share a send (a TLS record): the reader still gets each one
// whole and alone, whatever their sizes beside the join's limit.
TEST_F(PipeTest, MessagesWrittenAtOnceAreReadAsTheirMessagesLocallyAndOverTls) {
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  Served s(Serve(), 2);
  for (const char* path : {"\\\\.\\pipe\\TESTPIPE", "\\\\PCA\\pipe\\TESTPIPE"}) {
    Pipe p = plat::OpenPipe(path);
    ASSERT_TRUE(p.Valid()) << path << " " << int(p.LastError());
    for (size_t n : {size_t(0), size_t(1), size_t(16369), size_t(16370), size_t(16384), size_t(200000)}) {
      std::string req = "TWO" + std::to_string(n);
      ASSERT_TRUE(p.Write(req.data(), req.size()));
      std::vector<uint8_t> buf(n + 100);
      size_t got = 0;
      ASSERT_TRUE(p.Read(buf.data(), buf.size(), &got)) << path << " " << n;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), got), "TWO");
      ASSERT_TRUE(p.Read(buf.data(), buf.size(), &got)) << path << " " << n;
      ASSERT_EQ(got, n) << path;
      for (size_t k = 0; k < n; ++k) ASSERT_EQ(buf[k], uint8_t(k * 7)) << path << " " << n << " at " << k;
      ASSERT_TRUE(p.Read(buf.data(), buf.size(), &got)) << path << " " << n;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), got), "END") << path << " " << n;
    }
    EXPECT_EQ(Transact(p, "after"), "after") << path;
  }
}

TEST_F(PipeTest, DisconnectIsNoticedByTheNextReadOrWrite) {
  PipeError e;
  auto server = PipeServer::Create("\\\\.\\pipe\\TESTPIPE", 1, &e);
  ASSERT_TRUE(server);
  Pipe client = plat::OpenPipe("\\\\.\\pipe\\TESTPIPE");
  ASSERT_TRUE(client.Valid());
  Pipe end = server->Connect(0);
  ASSERT_TRUE(end.Valid());
  end.Close();
  char buf[10];
  size_t got = 0;
  EXPECT_FALSE(client.Read(buf, sizeof buf, &got));
  EXPECT_EQ(client.LastError(), PipeError::BrokenPipe);

  // The instance takes a client again once its thread waits in Connect.
  Pipe end2;
  std::thread waiter([&] { end2 = server->Connect(0); });
  Pipe client2;
  plat::testing::WaitUntil([&] { return (client2 = plat::OpenPipe("\\\\.\\pipe\\TESTPIPE")).Valid(); });
  waiter.join();
  ASSERT_TRUE(end2.Valid());
  client2.Close();
  EXPECT_FALSE(end2.Read(buf, sizeof buf, &got));
  EXPECT_EQ(end2.LastError(), PipeError::BrokenPipe);
}

TEST_F(PipeTest, AnIdleClientStaysConnectedBeyondTheClientTimeOut) {
  WriteIni("", "", 100);
  Served s(Serve(), 1);
  Pipe p = plat::OpenPipe("\\\\.\\pipe\\TESTPIPE");
  ASSERT_TRUE(p.Valid());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(Transact(p, "still there"), "still there");
}

TEST_F(PipeTest, SeventhClientIsBusyAtOnceWhileSixKeepWorking) {
  WriteIni("", "", 60000);  // a client left waiting would wait this long
  Served s(Serve(6), 6);
  std::vector<Pipe> clients;
  std::vector<int> instances;
  for (int i = 0; i < 6; ++i) {
    clients.push_back(plat::OpenPipe("\\\\.\\pipe\\TESTPIPE"));
    ASSERT_TRUE(clients.back().Valid());
    instances.push_back(clients.back().Instance());
  }
  std::sort(instances.begin(), instances.end());
  EXPECT_EQ(instances, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  auto t0 = std::chrono::steady_clock::now();
  Pipe seventh = plat::OpenPipe("\\\\.\\pipe\\TESTPIPE");
  EXPECT_FALSE(seventh.Valid());
  EXPECT_EQ(seventh.LastError(), PipeError::PipeBusy);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Transact(clients[size_t(i)], "n" + std::to_string(i)), "n" + std::to_string(i));
  // An instance whose client left takes the next one.
  clients[2].Close();
  Pipe again;
  plat::testing::WaitUntil([&] { return (again = plat::OpenPipe("\\\\.\\pipe\\TESTPIPE")).Valid(); });
  EXPECT_TRUE(again.Valid());
}

TEST_F(PipeTest, SecondServerOfTheNameIsRefusedAndADeadOnesSocketIsTakenOver) {
  PipeError e;
  auto first = PipeServer::Create("\\\\.\\pipe\\TESTPIPE", 6, &e);
  ASSERT_TRUE(first);
  auto second = PipeServer::Create("\\\\.\\pipe\\TESTPIPE", 6, &e);
  EXPECT_FALSE(second);
  EXPECT_EQ(e, PipeError::AccessDenied);
  first.reset();
  auto third = PipeServer::Create("\\\\.\\pipe\\TESTPIPE", 6, &e);
  EXPECT_TRUE(third);
}

TEST_F(PipeTest, OpenFailuresSayWhy) {
  struct Case {
    const char* path;
    PipeError e;
  } cases[] = {
      {"\\\\.\\pipe\\NOSERVER", PipeError::FileNotFound},
      {"\\\\PCA\\pipe\\NOSERVER", PipeError::FileNotFound},  // computer up, nothing listening
      {"\\\\no-such-pc.invalid\\pipe\\X", PipeError::BadNetPath},
      {"\\\\.\\pipe\\", PipeError::InvalidName},
      {"\\\\.\\pip\\X", PipeError::InvalidName},
      {"\\\\.\\pipe\\a\\b", PipeError::InvalidName},
      {"VOXWIN", PipeError::InvalidName},
  };
  for (const Case& c : cases) {
    Pipe p = plat::OpenPipe(c.path);
    EXPECT_FALSE(p.Valid()) << c.path;
    EXPECT_EQ(p.LastError(), c.e) << c.path;
  }
}

TEST_F(PipeTest, LocalSocketIsOwnerOnly) {
  Served s(Serve(), 1);
  struct stat st {};
  ASSERT_EQ(stat((plat::RuntimeDir() + "/TESTPIPE.pipe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(PipeTest, RemoteLogOnWithTheSecondPairAfterAWrongFirst) {
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "wrong", &err));
  ASSERT_TRUE(plat::AddPipeCredential("other", "nope", &err));
  Served s(Serve(), 2);
  Pipe bad = plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE");
  EXPECT_FALSE(bad.Valid());
  EXPECT_EQ(bad.LastError(), PipeError::LogonFailure);

  // Replacing a pair keeps its place: now the first one is right.
  ASSERT_TRUE(plat::AddPipeCredential("other", "nope", &err));
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  std::string creds = ReadBytes(dir_ + "/cfg/pipe_credentials");
  EXPECT_LT(creds.find("labuser7 "), creds.find("other "));
  Pipe p = plat::OpenPipe("\\\\pca\\pipe\\TESTPIPE");
  ASSERT_TRUE(p.Valid()) << int(p.LastError());
  EXPECT_EQ(Transact(p, "over tls"), "over tls");
  Pipe other = plat::OpenPipe("\\\\PCA\\pipe\\OTHERPIPE");
  EXPECT_EQ(other.LastError(), PipeError::FileNotFound);
}

// The server takes three attempts on one connection: later pairs are tried on a new one.
TEST_F(PipeTest, EveryCredentialPairIsTriedEvenBeyondThreeOnOneConnection) {
  AddUser();
  std::string err;
  for (const char* wrong : {"first", "second", "third", "fourth"})
    ASSERT_TRUE(plat::AddPipeCredential(std::string("old-") + wrong, "nope", &err));
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  Served s(Serve(), 1);
  Pipe p = plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE");
  ASSERT_TRUE(p.Valid()) << int(p.LastError());
  EXPECT_EQ(Transact(p, "fifth pair"), "fifth pair");
}

TEST_F(PipeTest, StoresHoldNoPasswordAndAnOpenCredentialFileIsRefused) {
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  EXPECT_EQ(ReadBytes(dir_ + "/cfg/pipe_users").find("s3cret-Pass"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir_ + "/cfg/pipe_credentials").find("s3cret-Pass"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/cfg/pipe_credentials").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  Served s(Serve(), 1);
  chmod((dir_ + "/cfg/pipe_credentials").c_str(), 0644);
  EXPECT_EQ(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").LastError(), PipeError::LogonFailure);
  chmod((dir_ + "/cfg/pipe_credentials").c_str(), 0600);
  EXPECT_TRUE(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").Valid());
  // A user store that others could write is not believed; nor one they could read: its salted
  // keys would let them pose as this server to its clients.
  chmod((dir_ + "/cfg/pipe_users").c_str(), 0666);
  EXPECT_EQ(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").LastError(), PipeError::LogonFailure);
  chmod((dir_ + "/cfg/pipe_users").c_str(), 0644);
  EXPECT_EQ(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").LastError(), PipeError::LogonFailure);
  chmod((dir_ + "/cfg/pipe_users").c_str(), 0600);
  EXPECT_TRUE(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").Valid());
}

// Connects a raw TCP socket to the server and returns after the server closed it (or limitMs).
int MsUntilCutOff(int port, const std::string& send, int limitMs) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  auto t0 = std::chrono::steady_clock::now();
  if (!send.empty() && ::send(fd, send.data(), send.size(), MSG_NOSIGNAL) < 0) return -1;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int left =
        limitMs -
        int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                .count());
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    if (recv(fd, buf, sizeof buf, 0) <= 0) break;
  }
  close(fd);
  return int(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

TEST_F(PipeTest, SilentOrGarbageClientIsCutOffAfterTheLogonTimeout) {
  logonTimeoutMs_ = 400;
  WriteIni("");
  Served s(Serve(), 1);
  // Cut off: well before the 20 s this side waits, whatever the load of the machine.
  int silent = MsUntilCutOff(port_, "", 20000);
  EXPECT_GE(silent, 300);
  EXPECT_LT(silent, 10000);
  int garbage = MsUntilCutOff(port_, "GET / HTTP/1.0\r\n\r\n", 20000);
  EXPECT_LT(garbage, 10000);
}

// Raw TCP connections from one address that never start TLS.
std::vector<int> SilentConnections(int port, const char* from, int count) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
      fds.push_back(fd);
    else
      close(fd);
  }
  return fds;
}

TEST_F(PipeTest, SilentPeersOfOneAddressDoNotLockOthersOutOfTheLogOn) {
  logonTimeoutMs_ = 60000;  // the silent peers stay for the whole test
  WriteIni("");
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  Served s(Serve(), 1);
  std::vector<int> silent = SilentConnections(port_, "127.0.0.5", 40);
  EXPECT_EQ(silent.size(), 40u);
  Pipe p = plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE");
  EXPECT_TRUE(p.Valid()) << int(p.LastError());
  EXPECT_EQ(Transact(p, "served"), "served");
  for (int fd : silent) close(fd);
}

// Silent connections from a few addresses, each at its per-address cap, would fill every log-on
// slot; an address that logged on before still gets through.
TEST_F(PipeTest, ASilentFloodFromAFewAddressesDoesNotLockOutAKnownClient) {
  logonTimeoutMs_ = 60000;  // the silent peers stay for the whole test
  WriteIni("");
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  {
    Served before(Serve(), 1);  // the address is remembered beyond the server's restart
    Pipe first = plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE");
    ASSERT_TRUE(first.Valid()) << int(first.LastError());
    EXPECT_EQ(Transact(first, "known"), "known");
  }
  Served s(Serve(), 1);
  std::vector<int> silent;
  for (int a = 1; a <= 8; ++a) {
    std::vector<int> more = SilentConnections(port_, ("127.0.1." + std::to_string(a)).c_str(), 4);
    silent.insert(silent.end(), more.begin(), more.end());
  }
  EXPECT_EQ(silent.size(), 32u);
  Pipe p = plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE");
  EXPECT_TRUE(p.Valid()) << int(p.LastError());
  EXPECT_EQ(Transact(p, "served"), "served");
  for (int fd : silent) close(fd);
}

TEST_F(PipeTest, FailedLogonsFromOneAddressAreRateLimited) {
  WriteIni("MaxFailures=2\nFailWindowSec=60\n");
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "wrong", &err));
  Served s(Serve(), 1);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").LastError(), PipeError::LogonFailure);
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  Pipe p = plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE");
  EXPECT_FALSE(p.Valid());  // even the right password, for the rest of the window
  EXPECT_NE(p.LastError(), PipeError::LogonFailure);
}

TEST_F(PipeTest, ServerCertificateIsPinnedOnFirstUseAndAChangeIsRefused) {
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  {
    Served s(Serve(), 1);
    EXPECT_TRUE(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").Valid());
  }
  EXPECT_NE(ReadBytes(dir_ + "/cfg/pipe_known_servers").find("PCA sha256:"), std::string::npos);
  unlink((dir_ + "/cfg/pipe_server.crt").c_str());  // the server makes a new certificate
  Served s(Serve(), 1);
  EXPECT_EQ(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").LastError(), PipeError::TrustFailure);
  // The operator pins the new one (its fingerprint shown on the server).
  std::string fp = plat::PipeServerFingerprint(&err);
  ASSERT_TRUE(plat::TrustPipeServer("PCA", fp, &err)) << err;
  EXPECT_TRUE(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").Valid());
}

// Met first, a server that cannot prove it knows our key (an impostor, or one without our
// user) is not pinned: the real server met afterwards is trusted.
TEST_F(PipeTest, FirstUsePinsOnlyAServerThatProvedItKnowsOurKey) {
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  {
    Served s(Serve(), 1);
    EXPECT_EQ(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").LastError(), PipeError::LogonFailure);
  }
  EXPECT_EQ(ReadBytes(dir_ + "/cfg/pipe_known_servers").find("PCA "), std::string::npos);
  unlink((dir_ + "/cfg/pipe_server.crt").c_str());  // the real server, with its own certificate
  AddUser();
  Served s(Serve(), 1);
  Pipe p = plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE");
  EXPECT_TRUE(p.Valid()) << int(p.LastError());
  EXPECT_NE(ReadBytes(dir_ + "/cfg/pipe_known_servers").find("PCA sha256:"), std::string::npos);
}

TEST_F(PipeTest, WithoutTrustOnFirstUseOnlyAConfiguredFingerprintIsAccepted) {
  std::ofstream(dir_ + "/cfg/pipe.ini", std::ios::app) << "TrustOnFirstUse=0\n";
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  Served s(Serve(), 1);
  EXPECT_EQ(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").LastError(), PipeError::TrustFailure);
  ASSERT_TRUE(plat::TrustPipeServer("pca", plat::PipeServerFingerprint(&err), &err));
  EXPECT_TRUE(plat::OpenPipe("\\\\PCA\\pipe\\TESTPIPE").Valid());
  EXPECT_FALSE(plat::TrustPipeServer("PCA", "sha256:1234", &err));
}

TEST_F(PipeTest, RequestSentInPlaceOfTheLogOnIsNeverServed) {
  AddUser();
  Served s(Serve(), 1);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port_));
  inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  auto sock = std::make_unique<plat::pipeimpl::Socket>(fd);
  sock->SetIoTimeout(3000);
  SSL_CTX* ctx = plat::pipeimpl::ClientContext();
  {
    auto st = plat::pipeimpl::MakeTlsStream(std::move(sock), ctx, false, "PCA");
    ASSERT_TRUE(st);  // TLS itself is open to anyone; the log-on is not
    ASSERT_TRUE(plat::pipeimpl::SendFrame(*st, "__", 3));
    plat::pipeimpl::Bytes reply;
    EXPECT_FALSE(plat::pipeimpl::RecvFrame(*st, &reply, 1000));
    EXPECT_FALSE(st->socket().timedOut());  // cut off, not merely ignored
  }
  plat::pipeimpl::FreeContext(ctx);
}

// A relay between client and server that keeps every byte both ways.
class Tap {
 public:
  explicit Tap(int serverPort) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.4", &a.sin_addr);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 4);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this, serverPort] { Run(serverPort); });
  }
  ~Tap() { Finish(); }
  // Waits for the relay to end and gives every byte it carried.
  std::string Finish() {
    if (thread_.joinable()) {
      shutdown(listen_, SHUT_RDWR);
      thread_.join();
      close(listen_);
    }
    return captured;
  }
  int port = 0;

 private:
  void Run(int serverPort) {
    int c = accept(listen_, nullptr, nullptr);
    if (c < 0) return;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(serverPort));
    inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    pollfd p[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
    char buf[65536];
    for (bool open = true; open;) {
      if (poll(p, 2, 3000) <= 0) break;
      for (int i = 0; i < 2; ++i) {
        if (!p[i].revents) continue;
        ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
        if (n <= 0) {
          open = false;
          break;
        }
        captured.append(buf, size_t(n));
        send(p[1 - i].fd, buf, size_t(n), MSG_NOSIGNAL);
      }
    }
    close(c);
    close(s);
  }
  int listen_;
  std::thread thread_;
  std::string captured;
};

// A relay that ends the client's TLS session and opens its own to the server (holding even the
// server's certificate and key) passes the log-on messages on unchanged: the proof is bound to
// the client's session, so the server refuses it.
TEST_F(PipeTest, ALogOnRelayedIntoAnotherTlsSessionIsRefused) {
  using namespace plat::pipeimpl;
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  Served s(Serve(), 1);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.4", &a.sin_addr);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  WriteIni("", "PCRELAY=127.0.0.4:" + std::to_string(ntohs(a.sin_port)) + "\n");
  Settings settings = LoadSettings();
  SSL_CTX* serverCtx = ServerContext(settings, &err);
  SSL_CTX* clientCtx = ClientContext();
  ASSERT_TRUE(serverCtx && clientCtx) << err;
  int relayed = 0;
  std::thread relay([&] {
    int c = accept(listener, nullptr, nullptr);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port_));
    inet_pton(AF_INET, "127.0.0.2", &to.sin_addr);
    if (c < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
    auto toClient = std::make_unique<Socket>(c), toServer = std::make_unique<Socket>(fd);
    toClient->SetIoTimeout(5000);
    toServer->SetIoTimeout(5000);
    auto client = MakeTlsStream(std::move(toClient), serverCtx, true, "");
    auto server = client ? MakeTlsStream(std::move(toServer), clientCtx, false, "PCA") : nullptr;
    // The log-on goes in turns: a frame of the client, then one of the server.
    for (Bytes frame; server;) {
      if (!RecvFrame(*client, &frame, 4096) || !SendFrame(*server, frame.data(), frame.size()) ||
          !RecvFrame(*server, &frame, 4096) || !SendFrame(*client, frame.data(), frame.size()))
        break;
      ++relayed;
    }
  });
  Pipe p = plat::OpenPipe("\\\\PCRELAY\\pipe\\TESTPIPE");
  relay.join();
  close(listener);
  FreeContext(serverCtx);
  FreeContext(clientCtx);
  EXPECT_FALSE(p.Valid());
  EXPECT_EQ(p.LastError(), PipeError::LogonFailure);
  EXPECT_EQ(relayed, 2);  // hello and challenge, proof and refusal
}

TEST_F(PipeTest, CaptureOfTheTcpStreamHoldsNoCredentialInTheClear) {
  AddUser();
  std::string err;
  ASSERT_TRUE(plat::AddPipeCredential("labuser7", "s3cret-Pass", &err));
  std::string key = ReadBytes(dir_ + "/cfg/pipe_credentials");
  key = key.substr(key.find(' ') + 1, 64);
  std::string keyBytes;
  for (size_t i = 0; i < key.size(); i += 2) keyBytes += char(std::stoi(key.substr(i, 2), nullptr, 16));
  Served s(Serve(), 1);
  Tap tap(port_);
  WriteIni("", "PCTAP=127.0.0.4:" + std::to_string(tap.port) + "\n");
  Pipe p = plat::OpenPipe("\\\\PCTAP\\pipe\\TESTPIPE");
  ASSERT_TRUE(p.Valid()) << int(p.LastError());
  EXPECT_EQ(Transact(p, "payload-in-the-clear?"), "payload-in-the-clear?");
  p.Close();
  std::string captured = tap.Finish();
  EXPECT_GT(captured.size(), 500u);
  for (const std::string& secret : {std::string("s3cret-Pass"), key, keyBytes, std::string("labuser7"),
                                    std::string("payload-in-the-clear?")})
    EXPECT_EQ(captured.find(secret), std::string::npos) << secret;
}

}  // namespace
