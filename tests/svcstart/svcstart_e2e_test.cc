// The service starter end to end: a private Xvfb as the console display, the dashboard stand-in
// or a small program with chosen exit codes as the program to start, onboard and systemctl
// stand-ins on PATH, systemd's notification socket played by the test.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/windows_x11.h"
#include "tests/svcstart/svcstart_fixture.h"
#include "tests/ui/xsession.h"

namespace svcstart_test {
namespace {

constexpr int kRunMs = 60000;

std::string ArtifactDir() {
  std::string d = std::string(QR_ARTIFACT_DIR) + "/svcstart";
  fs::create_directories(d);
  return d;
}

bool CloseWindowTitled(const std::string& title) {
  for (const plat::TopWindow& w : plat::ListTopWindows())
    if (w.title == title) return plat::CloseWindow(w.id);
  return false;
}

struct StartRecord {
  int n;
  long long start, end;
};
std::vector<StartRecord> Starts(const std::string& log) {
  std::vector<StartRecord> v;
  std::istringstream in(log);
  StartRecord r;
  while (in >> r.n >> r.start >> r.end) v.push_back(r);
  return v;
}

class OnDisplay : public SvcstartRun {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    SvcstartRun::SetUp();
  }
  // The second keyboard is left running; its stand-in goes with the service, maybe before it
  // could say it started.
  void ExpectKeyboardStartedTwice() {
    EXPECT_EQ(Count(Output(), "started onboard"), 2) << Output();
    EXPECT_GE(Count(Read("standin.log"), "start\tonboard"), 1) << Read("standin.log");
  }
  uitest::Xvfb x_;
};

TEST_F(OnDisplay, TheDashboardBesideTheServiceThenTheKeyboard) {
  Start();
  auto w = uitest::WaitForWindow("Svcstart v2", 20000);
  ASSERT_TRUE(w) << Output();
  auto first = uitest::CapturePainted(*w);
  ASSERT_TRUE(first);
  // The picture once the progress bar has moved on.
  auto shot = first;
  WaitFor(
      [&] {
        shot = uitest::CapturePainted(*w);
        return shot && shot->rgb != first->rgb;
      },
      5000);
  ASSERT_TRUE(shot);
  EXPECT_NE(shot->rgb, first->rgb) << "the countdown does not move";
  EXPECT_TRUE(uitest::WritePng(*shot, ArtifactDir() + "/countdown.png"));
  EXPECT_TRUE(WaitFor([&] { return Notified().find("READY=1") != std::string::npos; }, 5000));
  EXPECT_EQ(Notified().find("STOPPING=1"), std::string::npos);

  ASSERT_TRUE(WaitFor([&] { return Read("standin.log").find("start\tdashpan") != std::string::npos; }, 30000))
      << Output();
  std::string dir = Bin();
  dir.pop_back();
  EXPECT_NE(Read("standin.log").find("start\tdashpan\t"), std::string::npos);
  EXPECT_NE(Read("standin.log").find("\t" + dir + "\n"), std::string::npos)
      << "started in the program's folder: " << Read("standin.log");
  EXPECT_NE(Output().find("countdown for Quorrel 2: " + Bin() + "Dashpan.exe"), std::string::npos)
      << Output();
  EXPECT_NE(Ini().find("App=" + Bin() + "Dashpan.exe\r\n"), std::string::npos) << Ini();
  EXPECT_NE(Ini().find("User=operateur\r\n"), std::string::npos);

  // The dashboard is waited for: the run goes on only once it ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Count(Read("standin.log"), "start\tonboard"), 0);
  ASSERT_TRUE(WaitFor([] { return CloseWindowTitled("Dashpan"); }, 10000));
  EXPECT_EQ(WaitEnd(kRunMs), 0) << Output();
  ExpectKeyboardStartedTwice();
  EXPECT_NE(Notified().find("STOPPING=1"), std::string::npos);
  EXPECT_EQ(Read("systemctl.log"), "");
}

TEST_F(OnDisplay, OneShotCommandRestartedOn88ThenEndsOnZero) {
  std::string counter = tmp_ / "counter";
  std::string command = std::string(QR_TEST_BIN_DIR) + "/svc_exitapp --child " + counter + " 88 0";
  Write("Svcstart.inf", command + "\r\n");
  Start();
  EXPECT_EQ(WaitEnd(kRunMs), 0) << Output();
  EXPECT_FALSE(fs::exists(Bin() + "Svcstart.inf"));
  EXPECT_NE(Ini().find("App=" + command + "\r\n"), std::string::npos) << Ini();
  auto starts = Starts(Read("counter.log"));
  ASSERT_EQ(starts.size(), 2u) << Output();
  // 3 s, then a new countdown of 5.5 s, before the second start.
  EXPECT_GE(starts[1].start - starts[0].end, 8000) << Output();
  EXPECT_EQ(Count(Output(), "countdown for"), 2) << Output();
  EXPECT_NE(Output().find("exit code 88"), std::string::npos);
  EXPECT_EQ(Read("systemctl.log"), "");
}

TEST_F(OnDisplay, StopInTheFirstCountdownStartsNothing) {
  Start();
  auto w = uitest::WaitForWindow("Svcstart v2", 20000);
  ASSERT_TRUE(w) << Output();
  ASSERT_TRUE(uitest::CapturePainted(*w));
  // STOP: 50 x 14 dialog units at (129, 58) of 183 x 77.
  ASSERT_TRUE(uitest::ClickAt(w->x + 154 * w->w / 183, w->y + 65 * w->h / 77));
  EXPECT_EQ(WaitEnd(kRunMs), 0) << Output();
  EXPECT_EQ(Read("standin.log").find("start\tdashpan"), std::string::npos) << Read("standin.log");
  EXPECT_NE(Output().find("stopped during the countdown"), std::string::npos) << Output();
  ExpectKeyboardStartedTwice();
  EXPECT_NE(Notified().find("STOPPING=1"), std::string::npos);
}

TEST_F(OnDisplay, AnUnreachableDisplayIsReportedAndTheRunEnds) {
  setenv("DISPLAY", ":4093", 1);
  Start();
  EXPECT_EQ(WaitEnd(kRunMs), 1);
  EXPECT_NE(Output().find("OpenDesktop ERROR ->\r\n\r\nCannot open the display :4093."), std::string::npos)
      << Output();
  EXPECT_NE(Notified().find("READY=1"), std::string::npos);
  EXPECT_EQ(Notified().find("STOPPING=1"), std::string::npos);
}

TEST_F(SvcstartRun, AStartFailureDisablesTheServiceEvenWithoutDisplay) {
  unsetenv("DISPLAY");
  Write("Svcstart.ini", kIniWithPassword + "[Run]\r\nApp=\"/nonexistent/Dash pan.exe\" /w\r\n");
  Start();
  EXPECT_EQ(WaitEnd(kRunMs), 0) << Output();
  EXPECT_EQ(Read("systemctl.log"), "[disable][tervane.service]\n");
  EXPECT_NE(Output().find("countdown for Quorrel 2"), std::string::npos);
  EXPECT_EQ(Read("standin.log"), "") << "no keyboard without a display";
  EXPECT_NE(Notified().find("STOPPING=1"), std::string::npos);
}

TEST_F(SvcstartRun, HelpAndBadArguments) {
  std::string program = Bin() + "Svcstart";
  EXPECT_EQ(system((program + " --help > " + (tmp_ / "help.txt")).c_str()), 0);
  EXPECT_NE(Read("help.txt").find("Usage: Svcstart"), std::string::npos);
  EXPECT_EQ(WEXITSTATUS(system((program + " --bogus 2> /dev/null").c_str())), 2);
}

}  // namespace
}  // namespace svcstart_test
