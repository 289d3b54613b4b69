#include "svcstart/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <deque>
#include <map>
#include <vector>

namespace svcstart {
namespace {

using ::testing::ElementsAre;

// Records every step in virtual time; what the outside answers is set per test.
class FakeHost : public Host {
 public:
  std::vector<std::string> log;
  uint32_t now = 0;
  std::optional<CallFailure> notifyFailure, displayFailure;
  std::deque<bool> countdowns;                       // outcome of each countdown (default: go)
  std::map<std::string, std::deque<int>> exitCodes;  // per command line; -1: not started
  bool idle = true, display = true;
  uint32_t keyboardWindowAfterMs = 2500;  // the keyboard's window comes on top after this
  uint32_t keyboardStartedAt = 0;
  bool keyboardUp = false;
  int nextPid = 100;

  std::optional<CallFailure> ReportRunning() override { return Say("READY=1"), notifyFailure; }
  void ReportStopped() override { Say("STOPPING=1"); }
  std::optional<CallFailure> PrepareDisplay() override { return Say("prepare"), displayFailure; }
  void RestoreDisplay() override { Say("restore"); }
  void ShowError(const CallFailure& f) override { Say("error " + ErrorReportText(f)); }
  StartSettings ReadSettings() override { return Say("settings"), StartSettings{"app", "", "Q"}; }
  bool Countdown(const StartSettings&) override {
    Say("countdown");
    now += 5500;
    bool go = countdowns.empty() || countdowns.front();
    if (!countdowns.empty()) countdowns.pop_front();
    return go;
  }
  ProcessId Start(const std::string& c) override {
    auto& codes = exitCodes[c];
    if (!codes.empty() && codes.front() == -1) {
      codes.pop_front();
      Say("cannot start " + c);
      return 0;
    }
    Say("start " + c);
    if (c == "onboard") keyboardStartedAt = now, keyboardUp = true;
    names_[++nextPid] = c;
    return nextPid;
  }
  bool WaitIdle(ProcessId, uint32_t timeoutMs) override {
    if (!idle) now += timeoutMs;
    return idle;
  }
  int WaitExit(ProcessId p) override {
    auto& codes = exitCodes[names_[p]];
    int code = codes.empty() ? 0 : codes.front();
    if (!codes.empty()) codes.pop_front();
    Say("exit " + std::to_string(code));
    return code;
  }
  bool Running(ProcessId) override { return true; }
  void End(ProcessId p) override { Say("end " + names_[p]); }
  void Release(ProcessId p) override { Say("release " + names_[p]); }
  void RemoveService() override { Say("disable"); }
  uint64_t Foreground() override {
    return keyboardUp && now - keyboardStartedAt >= keyboardWindowAfterMs ? 7 : 3;
  }
  bool HasDisplay() override { return display; }
  void Sleep(uint32_t ms) override { Say("sleep " + std::to_string(ms)), now += ms; }
  uint32_t NowMs() override { return now; }

 private:
  void Say(const std::string& s) { log.push_back(s); }
  std::map<ProcessId, std::string> names_;
};

const std::vector<std::string> kKeyboardSteps = {"start onboard", "sleep 1000",     "sleep 1000",
                                                 "sleep 1000",    "end onboard",    "sleep 1000",
                                                 "start onboard", "release onboard"};

std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ServiceRun, ProgramEndsWithZero) {
  FakeHost h;
  EXPECT_EQ(RunService(h), 0);
  EXPECT_EQ(h.log, Then({"READY=1", "prepare", "settings", "countdown", "start app", "exit 0", "restore"},
                        Then(kKeyboardSteps, {"STOPPING=1"})));
}

TEST(ServiceRun, ExitCode88RestartsAfterThreeSecondsAndACountdown) {
  FakeHost h;
  h.exitCodes["app"] = {88, 88, 5};
  h.countdowns = {true, false, true};  // a STOP in a later countdown does not stop the restart
  EXPECT_EQ(RunService(h), 0);
  std::vector<std::string> run(h.log.begin() + 3, h.log.begin() + 15);
  EXPECT_THAT(run, ElementsAre("countdown", "start app", "exit 88", "sleep 3000", "countdown", "start app",
                               "exit 88", "sleep 3000", "countdown", "start app", "exit 5", "restore"));
}

TEST(ServiceRun, StopInTheFirstCountdownStartsNothing) {
  FakeHost h;
  h.countdowns = {false};
  EXPECT_EQ(RunService(h), 0);
  EXPECT_EQ(h.log, Then({"READY=1", "prepare", "settings", "countdown", "restore"},
                        Then(kKeyboardSteps, {"STOPPING=1"})));
}

TEST(ServiceRun, AStartFailureRemovesTheServiceAtFirstStartOrAtARestart) {
  for (std::deque<int> codes : {std::deque<int>{-1}, std::deque<int>{88, -1}}) {
    FakeHost h;
    h.exitCodes["app"] = codes;
    EXPECT_EQ(RunService(h), 0);
    auto disable = std::find(h.log.begin(), h.log.end(), "disable");
    ASSERT_NE(disable, h.log.end());
    EXPECT_EQ(*(disable - 1), "cannot start app");
    EXPECT_EQ(*(disable + 1), "restore");
    EXPECT_EQ(h.log.back(), "STOPPING=1");
  }
}

TEST(ServiceRun, AProgramNeverIdleIsNotWaitedFor) {
  FakeHost h;
  h.idle = false;
  h.exitCodes["app"] = {88};
  EXPECT_EQ(RunService(h), 0);
  EXPECT_THAT(std::vector<std::string>(h.log.begin() + 4, h.log.begin() + 7),
              ElementsAre("start app", "release app", "restore"));
}

TEST(ServiceRun, FailuresBeforeTheCountdownEndWithTheReport) {
  FakeHost a;
  a.notifyFailure = CallFailure{"SetServiceStatus", "Connection refused"};
  EXPECT_EQ(RunService(a), 1);
  EXPECT_THAT(a.log, ElementsAre("READY=1", "error SetServiceStatus ERROR ->\r\n\r\nConnection refused"));
  FakeHost b;
  b.displayFailure = CallFailure{"OpenDesktop", "Cannot open the display :9."};
  EXPECT_EQ(RunService(b), 1);
  EXPECT_THAT(b.log, ElementsAre("READY=1", "prepare",
                                 "error OpenDesktop ERROR ->\r\n\r\nCannot open the display :9."));
}

TEST(ServiceRun, KeyboardThatCannotStartEndsNothing) {
  FakeHost h;
  h.exitCodes["onboard"] = {-1};
  EXPECT_EQ(RunService(h), 0);
  EXPECT_THAT(std::vector<std::string>(h.log.end() - 3, h.log.end()),
              ElementsAre("restore", "cannot start onboard", "STOPPING=1"));
}

TEST(ServiceRun, KeyboardWaitIsBoundedAndNoDisplayMeansNoKeyboard) {
  FakeHost h;
  h.keyboardWindowAfterMs = 10 * kKeyboardWaitMs;
  EXPECT_EQ(RunService(h), 0);
  EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "sleep 1000"), kKeyboardWaitMs / 1000 + 1);
  EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "start onboard"), 2);
  FakeHost none;
  none.display = false;
  EXPECT_EQ(RunService(none), 0);
  EXPECT_EQ(std::count(none.log.begin(), none.log.end(), "start onboard"), 0);
}

}  // namespace
}  // namespace svcstart
