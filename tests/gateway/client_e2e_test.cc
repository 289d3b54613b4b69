// Linknet on PC "PCB" mirroring the server PC "PCA" over real TCP + TLS.
#include <chrono>
#include <thread>

#include "platform/codepage.h"
#include "tests/gateway/e2e_support.h"
#include "tests/ui/xsession.h"

namespace gateway_e2e {
namespace {

using Clock = std::chrono::steady_clock;

class LinknetTest : public ServerPcTest {
 protected:
  void SetUp() override {
    StartPcs({{"PCB", 3}, {"PCC", 4}}, serverRows_);
    b_ = clients_[0].get();
    ASSERT_TRUE(b_->StartManager());
    for (const char* v : {"create ~Hidden 2", "create ABCD.Command 2", "create Shared_V 2", "set Shared_V 5",
                          "create Same_V 2", "set Same_V 8"})
      a_->Agent(v);
    // PCB's own variables: two shared with the gateways, and the control variables.
    for (const char* v : {"create Shared_V 2 shared", "set Shared_V 1", "create Same_V 2 shared",
                          "set Same_V 8", "create CloseAll 2", "create TestNetServ 2", "set TestNetServ 9"})
      b_->Agent(v);
  }
  Proc StartLinknet(const std::string& remote = "PCA") {
    return b_->Start("Linknet", {"LINKNET=" + remote, "/x"});
  }
  bool BSees(const std::string& name, const std::string& value, int ms = 20000) {
    return WaitUntil([&] { return b_->Agent("get " + name) == value; }, ms);
  }
  bool ASees(const std::string& name, const std::string& value, int ms = 20000) {
    return WaitUntil([&] { return a_->Agent("get " + name) == value; }, ms);
  }
  // The boxes PCB's programs showed: "box<TAB>caption<TAB>text<TAB>answer" lines, cp1252.
  std::string Boxes() { return ReadFile(b_->UiLog()); }
  TestPc* b_ = nullptr;
  int serverRows_ = 2048;
};

TEST_F(LinknetTest, MirrorsTheTableAndKeepsItInStepBothWays) {
  Proc client = StartLinknet();
  ASSERT_TRUE(BSees("Temper_V", "21.5"));
  EXPECT_TRUE(BSees("TestNetServ", "0"));
  EXPECT_EQ(b_->Agent("get WarningMsg"), "Aok");
  EXPECT_EQ(b_->Agent("state Temper_V"), "open,Linknet,-");
  EXPECT_EQ(b_->Agent("get ~Hidden"), "missing");
  EXPECT_EQ(b_->Agent("state ABCD.Command").substr(0, 7), "locked,");
  // The shared variable that differed took the remote value; the equal one was left alone.
  EXPECT_TRUE(BSees("Shared_V", "5"));
  EXPECT_EQ(b_->Agent("get Same_V"), "8");

  a_->Agent("set Temper_V 30");
  EXPECT_TRUE(BSees("Temper_V", "30"));
  ASSERT_EQ(b_->Agent("set Temper_V 40"), "ok");
  EXPECT_TRUE(ASees("Temper_V", "40"));
  ASSERT_EQ(b_->Agent("set WarningMsg door open"), "ok");
  EXPECT_TRUE(ASees("WarningMsg", "door open"));
  ASSERT_EQ(b_->Agent("set Shared_V 7"), "ok");
  EXPECT_TRUE(ASees("Shared_V", "7"));
  a_->Agent("create New_V 2");
  a_->Agent("set New_V 3");
  EXPECT_TRUE(BSees("New_V", "3"));
  // A command variable stays locked whatever the server sends.
  a_->Agent("set ABCD.Command 4");
  EXPECT_EQ(b_->Agent("set ABCD.Command 1"), "fail");
  EXPECT_TRUE(client.Running());
}

TEST_F(LinknetTest, RemovalAndRenamingAreMirrored) {
  Proc client = StartLinknet();
  ASSERT_TRUE(BSees("Temper_V", "21.5"));
  ASSERT_EQ(a_->Agent("remove Temper_V"), "ok");
  EXPECT_TRUE(BSees("Temper_V", "missing"));
  ASSERT_EQ(a_->Agent("rename WarningMsg Alerte"), "ok");
  EXPECT_TRUE(BSees("Alerte", "Aok"));
  EXPECT_EQ(b_->Agent("get WarningMsg"), "missing");
  // The renamed mirror still carries local changes back, under its new name.
  ASSERT_EQ(b_->Agent("set Alerte renamed"), "ok");
  EXPECT_TRUE(ASees("Alerte", "renamed"));
}

TEST_F(LinknetTest, ServerBackWithinTheAttemptsKeepsTheLinkUp) {
  Proc client = StartLinknet();
  ASSERT_TRUE(BSees("Temper_V", "21.5"));
  server_.Kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  a_->Agent("set Temper_V 33");
  server_ = a_->Start("Linkserv");
  EXPECT_TRUE(BSees("Temper_V", "33", 15000));  // within the attempts
  ASSERT_EQ(b_->Agent("set Temper_V 34"), "ok");
  EXPECT_TRUE(ASees("Temper_V", "34"));
  EXPECT_TRUE(client.Running());
}

TEST_F(LinknetTest, CloseAllEndsTheClientWithExitCode0) {
  Proc client = StartLinknet();
  ASSERT_TRUE(BSees("Temper_V", "21.5"));
  b_->Agent("set CloseAll 1");
  EXPECT_EQ(client.Wait(20000), 0);
}

TEST_F(LinknetTest, CloseAllDuringTheReconnectAttemptsEndsTheClientAtOnceWithExitCode0) {
  Proc client = StartLinknet();
  ASSERT_TRUE(BSees("Temper_V", "21.5"));
  server_.Kill();
  // Into the attempts (800 ms apart, about 16 s in all) before "CloseAll" comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_TRUE(client.Running());
  b_->Agent("set CloseAll 1");
  EXPECT_EQ(client.Wait(8000), 0);
}

TEST_F(LinknetTest, TheEndOfItsManagerEndsTheClientWithExitCode1AndSaysSo) {
  Proc client = StartLinknet();
  ASSERT_TRUE(BSees("Temper_V", "21.5"));
  b_->StopManager();
  EXPECT_EQ(client.Wait(10000), 1);
  std::string said = ReadFile(b_->StderrOf("Linknet"));
  EXPECT_NE(said.find("Linknet: the variable manager ended"), std::string::npos) << said;
}

// A table that has gone round: no free row is left whose removed bits are clear.
class SmallTableLinknetTest : public LinknetTest {
 protected:
  SmallTableLinknetTest() { serverRows_ = 32; }
};

TEST_F(SmallTableLinknetTest, VariablesInReusedRowsAreMirrored) {
  Proc client = StartLinknet();
  ASSERT_TRUE(BSees("Temper_V", "21.5"));
  ASSERT_EQ(a_->Agent("churn Passager 40"), "40");
  ASSERT_NE(a_->Agent("create Nouvelle1 2"), "-5");
  ASSERT_NE(a_->Agent("create Nouvelle2 2"), "-5");
  EXPECT_TRUE(BSees("Nouvelle1", "0"));
  EXPECT_TRUE(BSees("Nouvelle2", "0"));
  EXPECT_EQ(b_->Agent("get Passager3"), "missing");
}

// Runs in real time: 21 attempts 800 ms apart. Nobody answers a headless box: it closes at
// once, and "CloseAll" follows.
TEST_F(LinknetTest, LinkLossEndsWithExitCode10AfterTwentyOneAttempts) {
  Proc client = StartLinknet();
  ASSERT_TRUE(BSees("Temper_V", "21.5"));
  server_.Kill();
  auto lost = Clock::now();
  EXPECT_EQ(client.Wait(30000), 10);
  EXPECT_GT(Clock::now() - lost, std::chrono::seconds(15));  // 20 pauses of 800 ms
  EXPECT_NE(Boxes().find("box\tPCA\tPCA: La liaison est interrompue\t"), std::string::npos) << Boxes();
  EXPECT_EQ(b_->Agent("get CloseAll"), "1");
}

TEST_F(LinknetTest, NoServerOnTheRemotePcGivesExitCode1WithoutSystemText) {
  Proc client = StartLinknet("PCC");
  EXPECT_EQ(client.Wait(20000), 1);
  EXPECT_NE(Boxes().find("box\tPCC\tPCC: La communication ne peut \xeatre \xe9tablie\t"), std::string::npos)
      << Boxes();
  EXPECT_EQ(b_->Agent("get TestNetServ"), "1");
  EXPECT_EQ(b_->Agent("get CloseAll"), "1");
  // The terminal reads UTF-8.
  std::string said = ReadFile(b_->StderrOf("Linknet"));
  EXPECT_NE(said.find("PCC: La communication ne peut \xc3\xaatre \xc3\xa9tablie"), std::string::npos) << said;
  EXPECT_EQ(said.find("\xea"), std::string::npos) << said;
}

TEST_F(LinknetTest, UnknownComputerShowsTheSystemText) {
  Proc client = StartLinknet("no-such-pc.invalid");
  EXPECT_EQ(client.Wait(30000), 1);
  EXPECT_NE(Boxes().find(": La communication ne peut \xeatre \xe9tablie\\r\\n\\r\\n" +
                         plat::PipeErrorText(plat::PipeError::BadNetPath, true)),
            std::string::npos)
      << Boxes();
}

TEST_F(LinknetTest, WithoutRemoteComputerTheFirstTextAndExitCode0) {
  Proc client = b_->Start("Linknet", {"/session"});
  EXPECT_EQ(client.Wait(20000), 0);
  EXPECT_NE(Boxes().find("\tOrdinateur distant non d\xe9"
                         "fini.\\nUtiliser le param\xe8tre "
                         "LINKNET=nomordinateur\t"),
            std::string::npos)
      << Boxes();
  EXPECT_EQ(b_->Agent("get CloseAll"), "0");
}

TEST_F(LinknetTest, WithoutVariableManagerTheSecondTextAndExitCode1) {
  TestPc* c = clients_[1].get();  // PCC runs no variable manager
  Proc client = c->Start("Linknet", {"LINKNET=PCA"});
  EXPECT_EQ(client.Wait(20000), 1);
  EXPECT_NE(ReadFile(c->UiLog()).find("box\tPCA\tEnvironnement Quorrel-Systeme non initialis\xe9\t"),
            std::string::npos)
      << ReadFile(c->UiLog());
}

// A real box under a private X server stays up while nobody answers: "CloseAll" becomes 1.0
// ten seconds after it appeared, and the client ends when the box is answered.
TEST_F(LinknetTest, CloseAllTenSecondsAfterAnUnansweredBox) {
  uitest::Xvfb x;
  ASSERT_TRUE(x.Ok());
  // The ten seconds run from the failure, which comes after the start and before the box shows
  // (a box may take a while to show on a busy machine).
  auto started = Clock::now();
  Proc client = b_->Start("Linknet", {"LINKNET=PCC"}, false, "", {"QR_UI=fltk", "DISPLAY=" + x.Display()});
  auto box = uitest::WaitForWindow("PCC", 10000);
  ASSERT_TRUE(box);
  EXPECT_EQ(b_->Agent("get CloseAll"), "0");
  ASSERT_TRUE(WaitUntil([&] { return b_->Agent("get CloseAll") == "1"; }, 30000));
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(10000));
  EXPECT_TRUE(client.Running());
  uitest::ClickAt(box->x + box->w / 2, box->y + 10);
  uitest::PressKey("Return");
  EXPECT_EQ(client.Wait(20000), 1);
}

}  // namespace
}  // namespace gateway_e2e
