// Scripted answers of modal windows and boxes in a process whose windows no test drives, as an
// unattended run or a test outside the process sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_dir.h"
#include "ui/dialog.h"
#include "ui/headless.h"
#include "ui/message_box.h"

namespace ui {
namespace {

TEST(ParseAnswers, WordsIdsAndWhereAScriptEnds) {
  struct Case {
    const char* text;
    std::vector<int> ids;
    bool error;
  } cases[] = {
      {"ok", {IDOK}, false},
      {" OK , Cancel,yes,NO ,6,101", {IDOK, IDCANCEL, IDYES, IDNO, 6, 101}, false},
      {"abort,retry,ignore,65535", {IDABORT, IDRETRY, IDIGNORE, 65535}, false},
      {"", {}, false},
      {"  ", {}, false},
      {"ok,maybe,yes", {IDOK}, true},  // nothing after a wrong word: it would hit another window
      {"ok,,yes", {IDOK}, true},
      {"ok,", {IDOK}, true},
      {"0", {}, true},
      {"65536", {}, true},
      {"-1", {}, true},
      {"+6", {}, true},
      {"6x", {}, true},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(headless::ParseAnswers(c.text, &error), c.ids) << c.text;
    EXPECT_EQ(!error.empty(), c.error) << c.text << ": " << error;
  }
  std::string error;
  headless::ParseAnswers("ok,maybe", &error);
  EXPECT_NE(error.find("\"maybe\""), std::string::npos) << error;
}

DialogTemplate Confirm() {
  DialogTemplate t;
  t.caption = "Confirm";
  t.w = 160;
  t.h = 60;
  t.controls = {
      {101, Kind::Edit, "", 5, 5, 80, 12, 0},
      {105, Kind::Button, "Apply", 5, 40, 40, 14, 0},
      {IDOK, Kind::Button, "OK", 60, 40, 40, 14, style::DefPush},
      {IDCANCEL, Kind::Button, "Cancel", 110, 40, 40, 14, 0},
  };
  return t;
}

// A window that fills its edit through a posted command, as programs load their data, and
// notes what its close operation was given.
struct Window : Dialog {
  explicit Window(Dialog* parent = nullptr, DialogTemplate t = Confirm()) : Dialog(parent, t) {
    OnCommand(1025, [this] { SetItemText(101, "loaded"); });
  }
  void SetupWindow() override { PostCommand(1025); }
  void CloseWindow(int code) override {
    closedWith = code;
    textAtClose = GetItemText(101);
    Dialog::CloseWindow(code);
  }
  int closedWith = 0;
  std::string textAtClose;
};

class Unattended : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QR_UI", "headless", 1);
    setenv("QR_UI_LOG", log_.c_str(), 1);
    headless::SetDriven(false);
    headless::TakeBoxes();
  }
  void TearDown() override {
    headless::ScriptAnswers({});
    unsetenv("QR_UI_LOG");
  }
  std::string Log() const {
    std::ifstream f(log_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  plat::testing::TempDir dir_;
  std::string log_ = dir_ / "ui.log";
};

TEST_F(Unattended, EachAnswerClosesItsWindowAfterWhatTheWindowPostedToItself) {
  struct Case {
    int answer;
    int code;
  } cases[] = {
      {IDOK, IDOK},  // the default OK: the close operation with IDOK
      {IDCANCEL, IDCANCEL},
      {105, 105},    // a button: pressed, its handler closes the window
      {3000, 3000},  // no control, no entry: closes with it
  };
  for (const Case& c : cases) {
    headless::ScriptAnswers({c.answer});
    Window w;
    if (c.answer == 105) w.OnCommand(105, [&w] { w.CloseWindow(105); });
    EXPECT_EQ(w.Execute(), c.code) << c.answer;
    EXPECT_EQ(w.closedWith, c.code) << c.answer;
    EXPECT_EQ(w.textAtClose, "loaded") << c.answer;
  }
  EXPECT_EQ(Log(),
            "window\tConfirm\nwindow\tConfirm\tanswered 1\n"
            "window\tConfirm\nwindow\tConfirm\tanswered 2\n"
            "window\tConfirm\nwindow\tConfirm\tanswered 105\n"
            "window\tConfirm\nwindow\tConfirm\tanswered 3000\n");
}

TEST_F(Unattended, OkRunsTheProgramsOwnHandler) {
  headless::ScriptAnswers({IDOK});
  Window w;
  int pressed = 0;
  w.OnCommand(IDOK, [&] {
    ++pressed;
    w.CloseWindow(IDOK);
  });
  EXPECT_EQ(w.Execute(), IDOK);
  EXPECT_EQ(pressed, 1);
}

TEST_F(Unattended, AWindowThatStaysOpenTakesTheNextAnswer) {
  headless::ScriptAnswers({IDOK, IDOK});
  Window checked;
  int presses = 0;
  checked.OnCommand(IDOK, [&] {
    if (++presses == 2) checked.CloseWindow(IDOK);  // a check of its own says no the first time
  });
  EXPECT_EQ(checked.Execute(), IDOK);
  EXPECT_EQ(presses, 2);

  headless::ScriptAnswers({IDOK, IDCANCEL});
  Window disabled;
  disabled.OnCommand(1025, [&] { disabled.EnableItem(IDOK, false); });
  EXPECT_EQ(disabled.Execute(), IDCANCEL);  // a disabled button cannot be pressed
}

TEST_F(Unattended, ACheckBoxOrRadioButtonIsClickedAndTheNextAnswerFollows) {
  DialogTemplate t = Confirm();
  t.controls.push_back({107, Kind::CheckBox, "Keep a copy", 5, 20, 60, 10, 0});
  t.controls.push_back({108, Kind::Radio, "A", 70, 20, 30, 10, style::Group});
  t.controls.push_back({109, Kind::Radio, "B", 100, 20, 30, 10, 0});
  headless::ScriptAnswers({107, 109, IDOK});
  Window w(nullptr, t);
  bool keep = false, b = false;
  w.OnCommand(IDOK, [&] {
    keep = w.IsItemChecked(107);
    b = w.IsItemChecked(109);
    w.CloseWindow(IDOK);
  });
  EXPECT_EQ(w.Execute(), IDOK);
  EXPECT_TRUE(keep);
  EXPECT_TRUE(b);
}

TEST_F(Unattended, WhenTheScriptIsUsedUpAWindowClosesWithCancel) {
  headless::ScriptAnswers({IDOK});
  Window w;
  w.OnCommand(IDOK, [] {});  // never closes on OK
  EXPECT_EQ(w.Execute(), IDCANCEL);
  EXPECT_EQ(Log(), "window\tConfirm\nwindow\tConfirm\tanswered 1\nwindow\tConfirm\tclosed: no display\n");
}

TEST_F(Unattended, WindowsAndBoxesTakeTheirAnswersInTheOrderTheyAppear) {
  // A box of the set-up shows before its window, one of a posted command after it.
  headless::ScriptAnswers({IDNO, IDOK, IDYES});
  int setupBox = 0, postedBox = 0;
  struct Asking : Window {
    int* setupBox;
    int* postedBox;
    Asking(int* s, int* p) : setupBox(s), postedBox(p) {
      OnCommand(1025,
                [this] { *postedBox = MessageBox(this, "Sure ?", "Confirm", mb::YesNo | mb::DefButton2); });
    }
    void SetupWindow() override {
      *setupBox = MessageBox(nullptr, "Load ?", "Confirm", mb::YesNo);
      Window::SetupWindow();
    }
  } w(&setupBox, &postedBox);
  EXPECT_EQ(w.Execute(), IDOK);
  EXPECT_EQ(setupBox, IDNO);
  EXPECT_EQ(postedBox, IDYES);
  EXPECT_EQ(Log(),
            "box\tConfirm\tLoad ?\t7\nwindow\tConfirm\nbox\tConfirm\tSure ?\t6\n"
            "window\tConfirm\tanswered 1\n");
}

TEST_F(Unattended, AWindowWaitsForTheModalWindowItOpenedToTakeItsAnswer) {
  headless::ScriptAnswers({IDOK, IDCANCEL});
  Window outer;
  int inner = 0;
  outer.OnCommand(1025, [&] {
    DialogTemplate t = Confirm();
    t.caption = "Inner";
    Window w(&outer, t);
    inner = w.Execute();
  });
  EXPECT_EQ(outer.Execute(), IDOK);
  EXPECT_EQ(inner, IDCANCEL);
  EXPECT_EQ(Log(),
            "window\tConfirm\nwindow\tInner\nwindow\tInner\tanswered 2\nwindow\tConfirm\tanswered 1\n");
}

TEST_F(Unattended, ABoxReturnsItsAnswerEvenWhenItHasNoSuchButton) {
  headless::ScriptAnswers({IDCANCEL, 6});
  EXPECT_EQ(MessageBox(nullptr, "Done", "Setup", mb::IconInformation), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "Done", "Setup", mb::Ok), 6);
  EXPECT_EQ(MessageBox(nullptr, "Done", "Setup", mb::OkCancel | mb::DefButton2), IDCANCEL);
}

TEST_F(Unattended, InAProcessWhoseWindowsATestDrivesOnlyBoxesTakeAnswers) {
  headless::SetDriven(true);
  headless::ScriptAnswers({IDYES});
  Window w;
  int code = -100;
  std::thread t([&] { code = w.Execute(); });
  ASSERT_TRUE(w.WaitOpen(30000));
  EXPECT_EQ(MessageBox(&w, "Sure ?", "Confirm", mb::YesNo | mb::DefButton2), IDYES);
  EXPECT_TRUE(w.IsOpen());
  w.Click(IDCANCEL);
  t.join();
  EXPECT_EQ(code, IDCANCEL);
}

}  // namespace
}  // namespace ui
