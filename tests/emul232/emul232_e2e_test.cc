// Emul232 as a real process on a private variable manager, asked through emulclient on a
// pseudo-terminal, as a remote computer would.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "chanmgr/testing/variables.h"
#include "platform/process.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"
#include "platform/thread_queue.h"

namespace {

using plat::testing::ChildProcess;
constexpr int kStartMs = 20000;  // a driver and a client coming up on a loaded machine
const std::string kNakRaw = "13 0D 15 0D 11 0D";
const std::string kAckRaw = "13 0D 06 0D 11 0D";

using chanmgr_testing::Text;
using chanmgr_testing::Value;
using plat::testing::WaitUntil;

struct Reply {
  std::string text, raw;
};

class Emul232Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    signal(SIGPIPE, SIG_IGN);  // a client that ended must fail a write, not end the test
    // Every port the driver may try is the test's line or nothing, never this machine's.
    for (int n = 1; n <= 4; ++n) setenv(("QR_COM" + std::to_string(n)).c_str(), "none", 1);
    setenv("QR_PORTMAP", (dir_ / "ports.ini").c_str(), 1);
    // What the chamber's other programs keep: the run state, the fault and the program.
    Make("Marche_Arret", kTypeOnOff, 0);
    MakeText("Defaut", "");
    MakeText("Programme En Cours", "ESSAI0");
  }
  void TearDown() override {
    if (driver_.Valid()) driver_.Kill();
  }

  static int Make(const char* name, int type, float value) {
    int id = CreateV(name, type, false);
    EXPECT_GE(id, 0) << name;
    SetV(id, &value, true, 0, 0);
    return id;
  }
  static int Make(const char* name, float value) { return Make(name, kTypeNumeric, value); }
  static void MakeText(const char* name, const char* text) {
    SetV(CreateV(name, kTypeText, false), text, true, 0, 0);
  }
  static void Set(const char* name, float value) {
    EXPECT_TRUE(SetV(SearchV(name), &value, true, 0, 0)) << name;
  }

  std::string Link() const { return dir_ / "emul.tty"; }

  // A client that makes the line, then the driver on it (COM2 of a scan).
  void Start() {
    StartClient({"--wait-start", "0"});
    setenv("QR_COM2", Link().c_str(), 1);
    driver_ = plat::StartProcess("\"" QR_BIN_DIR "/Emul232\"");
    ASSERT_TRUE(driver_.Valid());
    ASSERT_EQ(client_->ReadLine(kStartMs), "(start mark)");
    ASSERT_EQ(client_->ReadLine(), "  raw: 11 0D");
  }
  void StartClient(std::vector<std::string> extra) {
    std::vector<std::string> argv = {
        QR_BIN_DIR "/emulclient", "--link", Link(), "--raw", "--timeout", "2000"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    client_ = std::make_unique<ChildProcess>(argv, true);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::is_symlink(Link()); }, kStartMs));
  }
  // One request through the client: its decoded line and its bytes.
  Reply Ask(const std::string& request) {
    EXPECT_TRUE(client_->Write(request + "\n"));
    Reply r{client_->ReadLine(10000), ""};
    if (r.text != "no answer") r.raw = client_->ReadLine();
    if (r.raw.rfind("  raw: ", 0) == 0) r.raw.erase(0, 7);
    return r;
  }
  std::string Journal() const { return instance_.Journal(); }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::unique_ptr<ChildProcess> client_;
  plat::Process driver_;
};

TEST_F(Emul232Test, TemperatureByteForByte) {
  Make("Tcuve", 23.46f);
  Start();
  Reply r = Ask("?T");
  EXPECT_EQ(r.text, "TETA =23.5");
  EXPECT_EQ(r.raw, "13 0D 54 45 54 41 20 3D 32 33 2E 35 0D 11 0D");
  EXPECT_GE(SearchV("Numeroseg"), 0);
}

TEST_F(Emul232Test, NamesWrittenInEitherCaseReachOneVariable) {
  Make("ConsCuve", 25);  // asked for as "Conscuve" by ?C, as "ConsCuve" by row 25
  Make("HumCuve", 48);   // "Humcuve" for ?U, "HumCuve" for row 96
  Start();
  EXPECT_EQ(Ask("?C").text, "CONSIGNE=25.0");
  EXPECT_EQ(Ask("?P25").text, "Cons cuve=25.0");
  EXPECT_EQ(Ask("?U").text, "HUM=48");
  EXPECT_EQ(Ask("?P96").text, "Humidité=48");
}

TEST_F(Emul232Test, OnOffRowAndElapsedTime) {
  Set("Marche_Arret", 1);
  Make("TpsTot_Ecoul\xE9", 3725);
  Start();
  EXPECT_EQ(Ask("?P100").text, "General=-1");
  Set("Marche_Arret", 0);
  EXPECT_EQ(Ask("?P100").text, "General=0");
  Reply r = Ask("?P4");
  EXPECT_EQ(r.text, "Cycle écoulé=01:02:05");
  EXPECT_EQ(r.raw.substr(0, 26), "13 0D 43 79 63 6C 65 20 E9") << "cp1252 on the line";
}

TEST_F(Emul232Test, RemainingRampTimeInMinutes) {
  int cons = Make("Conscuve", 20);
  float start = 20;
  ASSERT_TRUE(SetV(cons, &start, true, 30, 90));
  Start();
  ASSERT_GT(GetRemainTimeV(cons), 60) << "the machine took too long to answer";
  EXPECT_EQ(Ask("?R").text, "RESTE=2");
}

TEST_F(Emul232Test, SegmentDurationFollowsTheRampOfTheSetPoint) {
  Make("TrueManuel", kTypeOnOff, 0);
  int cons = Make("Conscuve", 20);
  float start = 20;
  ASSERT_TRUE(SetV(cons, &start, true, 30, 600));
  Set("Marche_Arret", 1);
  Start();
  std::string shown;
  EXPECT_TRUE(WaitUntil([&] { return (shown = Ask("?P7").text) != "Durée segment=00:00:00"; }, kStartMs));
  EXPECT_TRUE(shown == "Durée segment=00:10:00" || shown.rfind("Durée segment=00:09:", 0) == 0) << shown;
  Set("Marche_Arret", 0);
  EXPECT_TRUE(WaitUntil([&] { return Ask("?P7").text == "Durée segment=00:00:00"; }, kStartMs));
}

TEST_F(Emul232Test, RefusedRequests) {
  Start();
  for (const char* line : {"?X", "?P9", "?P400", "?", "!X", "X?"}) {
    Reply r = Ask(line);
    EXPECT_EQ(r.text, "NAK") << line;
    EXPECT_EQ(r.raw, kNakRaw) << line;
  }
}

TEST_F(Emul232Test, ManualSegmentsRampTheSetPointsAndAreRefusedOutsideManualMode) {
  int manual = Make("TrueManuel", kTypeOnOff, 1);
  int cons = Make("Conscuve", 20);
  int hum = Make("ConsHum", 40);
  plat::EnsureMessageQueue();
  ASSERT_TRUE(SetVNotify(hum, true, nullptr));
  Start();
  auto ramp = [](int id, float* target, uint32_t* seconds) {
    float value = 0;
    uint32_t now = 0, end = 0;
    GetVCS(id, &value, target, &now, &end);
    *seconds = end - now;
    return GetStateV(id) == 1;
  };
  float target = 0;
  uint32_t seconds = 0;

  Reply r = Ask("!S02500030");
  EXPECT_EQ(r.text, "ACK");
  EXPECT_EQ(r.raw, kAckRaw);
  EXPECT_TRUE(ramp(cons, &target, &seconds));
  EXPECT_EQ(target, 25);
  EXPECT_NEAR(seconds, 1800, 2);
  EXPECT_EQ(Value("ConsHum"), 0);
  EXPECT_FALSE(ramp(hum, &target, &seconds));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  plat::Msg m{};
  while (plat::PeekMessage(&m, true))
    EXPECT_NE(m.wParam, static_cast<uint64_t>(hum)) << "written without notification";
  EXPECT_EQ(Ask("?P97").text, "Cons humide=0");

  // Six minutes, humidity from 60 to 70.
  EXPECT_EQ(Ask("!S025000066070").text, "ACK");
  EXPECT_TRUE(ramp(cons, &target, &seconds));
  EXPECT_EQ(target, 25);
  EXPECT_NEAR(seconds, 360, 2);
  EXPECT_TRUE(ramp(hum, &target, &seconds));
  EXPECT_EQ(target, 70);
  EXPECT_NEAR(seconds, 360, 2);
  EXPECT_EQ(Ask("?P97").text, "Cons humide=60");
  EXPECT_EQ(Ask("?R").text, "RESTE=6");
  EXPECT_EQ(Ask("?S").text, "SEG=2");

  // No minutes: both step at once.
  EXPECT_EQ(Ask("!S025000006070").text, "ACK");
  EXPECT_FALSE(ramp(cons, &target, &seconds));
  EXPECT_EQ(Value("Conscuve"), 25);
  EXPECT_EQ(Value("ConsHum"), 70);
  EXPECT_EQ(Ask("?P25").text, "Cons cuve=25.0");

  float off = 0;
  SetV(manual, &off, true, 0, 0);
  EXPECT_EQ(Ask("!S02500030").raw, kNakRaw);
  EXPECT_EQ(Ask("!S025000066070").raw, kNakRaw);
  EXPECT_EQ(Value("ConsHum"), 70);
}

TEST_F(Emul232Test, ProgramStartsWhileStoppedOnly) {
  Start();
  EXPECT_EQ(Ask("!R=ESSAI1.PRG").text, "ACK");
  EXPECT_EQ(Text("Programme en cours"), "ESSAI1");
  EXPECT_EQ(Value("Marche_Arret"), 1);
  EXPECT_EQ(Ask("?M").text, "MARCHE=1");
  EXPECT_EQ(Ask("!R=ESSAI2.PRG").text, "NAK");
  EXPECT_EQ(Text("Programme en cours"), "ESSAI1");
  EXPECT_EQ(Ask("?F").text, "NAK") << "no \"TrueManuel\"";
}

TEST_F(Emul232Test, CompositeTemplateAndFieldFormats) {
  Make("Tcuve", 23.46f);
  Make("HumCuve", 55);
  Start();
  EXPECT_EQ(Ask("!IT=[15] H=[96]").text, "ACK");
  EXPECT_EQ(Ask("?I").text, "T=23.5 H=55");
  EXPECT_EQ(Ask("!J,#.##,#").text, "ACK");
  EXPECT_EQ(Ask("?I").text, "T=23.50 H=55");
  EXPECT_EQ(Ask("!IX=[15] Y=[96").text, "ACK");
  EXPECT_EQ(Ask("?I").text, "T=23.50 H=55") << "an unclosed '[' leaves the template in force";
}

TEST_F(Emul232Test, ClearByteForByte) {
  Make("PageDashpan", 0);
  Start();
  Reply r = Ask("!C");
  EXPECT_EQ(r.text, "ACK");
  EXPECT_EQ(r.raw, "13 06 0D 11 0D");
  EXPECT_EQ(Value("PageDashpan"), 3);
}

TEST_F(Emul232Test, FullLineWithoutCrIsDroppedUnanswered) {
  Make("Tcuve", 23.46f);
  Start();
  EXPECT_EQ(Ask(std::string(512, 'A') + "\\").text, "no answer");
  EXPECT_EQ(Ask("?T").text, "TETA =23.5") << "nothing of the dropped line is left";
}

TEST_F(Emul232Test, LineThatWentAwayIsTakenUpAgain) {
  Make("Tcuve", 23.46f);
  Start();
  ASSERT_EQ(Ask("?T").text, "TETA =23.5");
  client_->CloseInput();  // the client ends and its line goes with it
  EXPECT_EQ(client_->Wait(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(driver_.StillRunning());
  StartClient({"--wait-start", "0"});
  Reply r;
  EXPECT_TRUE(WaitUntil([&] { return (r = Ask("?T")).text != "no answer"; }, kStartMs));
  EXPECT_EQ(r.text, "TETA =23.5");
}

TEST_F(Emul232Test, RequestsGivenAsArguments) {
  Make("Tcuve", 23.46f);
  std::vector<std::string> argv = {QR_BIN_DIR "/emulclient", "--link", Link(), "?T", "?X", "!M"};
  ChildProcess client(argv);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::is_symlink(Link()); }, kStartMs));
  setenv("QR_COM1", Link().c_str(), 1);
  driver_ = plat::StartProcess("\"" QR_BIN_DIR "/Emul232\" 19,N,8,1");
  EXPECT_EQ(client.ReadLine(kStartMs), "(start mark)");
  EXPECT_EQ(client.ReadLine(), "TETA =23.5");
  EXPECT_EQ(client.ReadLine(), "NAK");
  EXPECT_EQ(client.ReadLine(), "ACK");
  EXPECT_EQ(client.Wait(), 0);
  EXPECT_EQ(Value("Marche_Arret"), 1);
}

TEST_F(Emul232Test, NoPortToAnswerOn) {
  driver_ = plat::StartProcess("\"" QR_BIN_DIR "/Emul232\"");
  ASSERT_TRUE(driver_.Wait(kStartMs));
  EXPECT_EQ(driver_.ExitCode(), 1);
  EXPECT_NE(Journal().find("Aucun port s\xE9rie disponible"), std::string::npos);
}

TEST(Emul232Help, BothProgramsAnswerHelp) {
  for (const char* program : {QR_BIN_DIR "/Emul232", QR_BIN_DIR "/emulclient"}) {
    ChildProcess p({program, "--help"});
    EXPECT_NE(p.ReadLine().find("Usage:"), std::string::npos) << program;
    EXPECT_EQ(p.Wait(), 0) << program;
  }
}

}  // namespace
