// Linkserv over real TCP + TLS: the test process is the client PC "PCT".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/gateway/e2e_support.h"

namespace gateway_e2e {
namespace {

class LinkservTest : public ServerPcTest {
 protected:
  void SetUp() override {
    StartPcs({{"PCT", 9}});
    clients_[0]->BecomeThisPc();
  }
  plat::Pipe Open() {
    plat::Pipe p = gateway::OpenGatewayPipe("PCA");
    EXPECT_TRUE(p.Valid()) << int(p.LastError());
    return p;
  }
  std::vector<VarRecord> Changes(plat::Pipe& p) {
    std::vector<VarRecord> recs;
    EXPECT_GE(gateway::ChangesExchange(p, &recs), 0);
    return recs;
  }
  size_t List(plat::Pipe& p) {
    std::vector<VarRecord> recs;
    int session = -1;
    EXPECT_TRUE(gateway::ListExchange(p, 200, &recs, &session));
    EXPECT_EQ(session, 1);
    return recs.size();
  }
};

TEST_F(LinkservTest, SetRequestsThatCannotWriteGetV_AndChangeNothing) {
  plat::Pipe p = Open();
  EXPECT_EQ(Ask(p, "V_NoSuchName=1,1,0,0"), "V_");
  EXPECT_EQ(Ask(p, "V_Temper_V=5"), "V_");  // one field of four
  EXPECT_EQ(a_->Agent("get Temper_V"), "21.5");
  EXPECT_EQ(Ask(p, "V_WarningMsg=\"door \"open\""), "V_");
  EXPECT_EQ(a_->Agent("get WarningMsg"), "door ");
  EXPECT_EQ(Ask(p, "V_Temper_V=30,1,0,0"), "V_");
  EXPECT_EQ(a_->Agent("get Temper_V"), "30");
}

TEST_F(LinkservTest, NothingChangedIsR_0FollowedByNoBytes) {
  plat::Pipe p = Open();
  List(p);
  EXPECT_EQ(Ask(p, "R_"), "R_0");
  // Were records sent after "R_0", this transaction would read them instead of its reply.
  EXPECT_EQ(Ask(p, "R_"), "R_0");
  EXPECT_EQ(Ask(p, "V_Temper_V=1,1,0,0"), "V_");
}

TEST_F(LinkservTest, OwnSetIsNotReportedBackButReachesAnotherClient) {
  plat::Pipe p1 = Open(), p2 = Open();
  ASSERT_TRUE(WaitUntil([&] { return a_->Agent("get _Connexions_") == "2"; }, 20000));
  List(p1);
  List(p2);
  ASSERT_TRUE(gateway::SendSetRequest(p1, "V_Temper_V=42,1,0,0"));
  EXPECT_FALSE(Find(Changes(p1), "Temper_V"));
  std::vector<VarRecord> seen = Changes(p2);
  const VarRecord* r = Find(seen, "Temper_V");
  ASSERT_TRUE(r);
  float v;
  std::memcpy(&v, r->value, 4);
  EXPECT_EQ(v, 42.0f);
}

TEST_F(LinkservTest, FirstChangesRequestReportsEveryNonZeroRow) {
  plat::Pipe lister = Open();
  size_t named = List(lister);
  plat::Pipe fresh = Open();
  std::vector<VarRecord> all = Changes(fresh);
  EXPECT_GE(all.size(), named);
  EXPECT_TRUE(Find(all, "Temper_V") && Find(all, "WarningMsg"));
}

TEST_F(LinkservTest, RemovalAndRenameAreReportedOncePerClient) {
  plat::Pipe p1 = Open(), p2 = Open();
  List(p1);
  List(p2);
  ASSERT_EQ(a_->Agent("remove Temper_V"), "ok");
  ASSERT_EQ(a_->Agent("rename WarningMsg Alerte"), "ok");
  for (plat::Pipe* p : {&p1, &p2}) {
    std::vector<VarRecord> recs = Changes(*p);
    const VarRecord* gone = Find(recs, "Temper_V");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->transportFlags & gateway::kFlagRemoved, gateway::kFlagRemoved);
    const VarRecord* renamed = Find(recs, "Alerte");
    ASSERT_TRUE(renamed);
    EXPECT_STREQ(renamed->formerName, "WarningMsg");
    EXPECT_EQ(renamed->transportFlags, gateway::kFlagRenamed);
    recs = Changes(*p);
    EXPECT_FALSE(Find(recs, "Temper_V") || Find(recs, "Alerte"));
  }
}

TEST_F(LinkservTest, RemovalCarriesTheNameTheClientLastSaw) {
  plat::Pipe p = Open();
  List(p);
  ASSERT_EQ(a_->Agent("rename WarningMsg Alerte"), "ok");
  ASSERT_EQ(a_->Agent("remove Alerte"), "ok");
  std::vector<VarRecord> recs = Changes(p);
  const VarRecord* gone = Find(recs, "WarningMsg");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->transportFlags & gateway::kFlagRemoved, gateway::kFlagRemoved);
  EXPECT_FALSE(Find(recs, "Alerte"));
}

TEST_F(LinkservTest, ConnexionsCountsTheClients) {
  plat::Pipe p1 = Open(), p2 = Open();
  EXPECT_TRUE(WaitUntil([&] { return a_->Agent("get _Connexions_") == "2"; }, 20000));
  p2.Close();
  EXPECT_TRUE(WaitUntil([&] { return a_->Agent("get _Connexions_") == "1"; }, 20000));
}

TEST_F(LinkservTest, SeventhClientIsRefusedWhileSixKeepWorking) {
  std::vector<plat::Pipe> six;
  for (int i = 0; i < 6; ++i) six.push_back(Open());
  plat::Pipe seventh = gateway::OpenGatewayPipe("PCA");
  EXPECT_FALSE(seventh.Valid());
  EXPECT_EQ(seventh.LastError(), plat::PipeError::PipeBusy);
  for (plat::Pipe& p : six) EXPECT_GT(List(p), 2u);
}

TEST_F(LinkservTest, SecondServerEndsWithExitCode1AndTestNetServ0AndNamesTheFirst) {
  Proc second = a_->Start("Linkserv");
  EXPECT_EQ(second.Wait(20000), 1);
  EXPECT_EQ(a_->Agent("get TestNetServ"), "0");
  std::string said = ReadFile(a_->StderrOf("Linkserv"));
  EXPECT_NE(said.find("another Linkserv runs (pid " + std::to_string(server_.Pid()) + ")"),
            std::string::npos)
      << said;
  plat::Pipe p = Open();  // the first one serves on
  EXPECT_EQ(Ask(p, "V_Temper_V=3,1,0,0"), "V_");
}

TEST_F(LinkservTest, CloseAllEndsTheServer) {
  a_->Agent("set CloseAll 1");
  EXPECT_EQ(server_.Wait(20000), 0);
}

// Once the variable manager has ended, the server has no table to answer from: it ends with
// exit code 1 and says so, the client is told by a failed exchange (never by "nothing changed"),
// and the server of the next manager gets the pipe at once.
TEST_F(LinkservTest, TheManagersEndEndsTheServerAndFreesThePipe) {
  plat::Pipe p = Open();
  List(p);
  a_->StopManager();
  std::vector<VarRecord> recs;
  EXPECT_LT(gateway::ChangesExchange(p, &recs), 0);
  EXPECT_EQ(server_.Wait(10000), 1);
  std::string said = ReadFile(a_->StderrOf("Linkserv"));
  EXPECT_NE(said.find("Linkserv: the variable manager ended"), std::string::npos) << said;
  ASSERT_TRUE(a_->StartManager());
  for (const char* v : {"create TestNetServ 2", "create CloseAll 2", "create Temper_V 2"})
    a_->Agent(v);
  StartServer();
  plat::Pipe again = Open();
  EXPECT_EQ(List(again), 3u);
}

TEST_F(LinkservTest, WithoutAManagerTheServerEndsWithExitCode1AndSaysSo) {
  a_->StopManager();
  ASSERT_EQ(server_.Wait(10000), 1);
  Proc early = a_->Start("Linkserv");
  EXPECT_EQ(early.Wait(10000), 1);
  std::string said = ReadFile(a_->StderrOf("Linkserv"));
  EXPECT_NE(said.find("Linkserv: no variable manager runs for instance"), std::string::npos)
      << said;
}

TEST_F(LinkservTest, WrongPasswordIsRefused) {
  ASSERT_TRUE(clients_[0]->AddLogin(kUser, "not-the-password"));
  plat::Pipe p = gateway::OpenGatewayPipe("PCA");
  EXPECT_FALSE(p.Valid());
  EXPECT_EQ(p.LastError(), plat::PipeError::LogonFailure);
}

// Raw TCP to the server: a request sent without TLS and log-on gets no reply, only the cut.
TEST_F(LinkservTest, NoRequestIsServedBeforeALogOnAndASilentClientIsCutOff) {
  server_.Kill();  // served again with a log-on time limit short enough to wait for
  a_->Network(all_, "LogonTimeoutMs=1500\n");
  ASSERT_NO_FATAL_FAILURE(StartServer());
  for (std::string sent : {std::string("\x03\0\0\0__\0", 7), std::string()}) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port_));
    inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    if (!sent.empty()) send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[4096];
    for (;;) {
      pollfd pf{fd, POLLIN, 0};
      if (poll(&pf, 1, 20000) <= 0) break;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    pollfd pf{fd, POLLIN, 0};
    EXPECT_EQ(poll(&pf, 1, 0), 1) << "the server kept the connection open";
    EXPECT_EQ(got.find("__"), std::string::npos);
    EXPECT_EQ(got.find("session:"), std::string::npos);
    close(fd);
  }
}

class LargeTableTest : public ServerPcTest {};

TEST_F(LargeTableTest, ListOfSeveralMegabytesCrossesInOneMessage) {
  StartPcs({{"PCT", 9}}, 20000);
  clients_[0]->BecomeThisPc();
  ASSERT_EQ(a_->Agent("many Big_ 18000"), "18000");
  plat::Pipe p = gateway::OpenGatewayPipe("PCA");
  ASSERT_TRUE(p.Valid());
  std::vector<VarRecord> recs;
  int session = 0;
  ASSERT_TRUE(gateway::ListExchange(p, 200, &recs, &session));
  ASSERT_GE(recs.size(), 18000u);
  EXPECT_GT(recs.size() * sizeof(VarRecord), 6u * 1000 * 1000);
  const VarRecord* r = Find(recs, "Big_17999");
  ASSERT_TRUE(r);
  float v;
  std::memcpy(&v, r->value, 4);
  EXPECT_EQ(v, 17999.0f);
  EXPECT_EQ(Ask(p, "R_"), "R_0");
}

}  // namespace
}  // namespace gateway_e2e
