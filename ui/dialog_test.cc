#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"
#include "ui/backend.h"
#include "ui/dialogh.h"
#include "ui/message_box.h"
#include "ui/testing/headless.h"

namespace ui {
namespace {

DialogTemplate Sample() {
  DialogTemplate t;
  t.caption = "Sample";
  t.w = 200;
  t.h = 120;
  t.controls = {
      {101, Kind::Edit, "", 5, 5, 80, 12, 0},
      {102, Kind::Radio, "A", 5, 20, 40, 10, style::Group},
      {103, Kind::Radio, "B", 5, 30, 40, 10, 0},
      {104, Kind::Radio, "C", 5, 40, 40, 10, 0},
      {150, Kind::Radio, "X", 60, 20, 40, 10, style::Group},
      {151, Kind::Radio, "Y", 60, 30, 40, 10, 0},
      {106, Kind::Edit, "", 5, 55, 40, 12, style::Number},
      {107, Kind::CheckBox, "Broadcast", 5, 70, 60, 10, 0},
      {108, Kind::DropList, "", 100, 5, 60, 60, 0},
      {109, Kind::Trackbar, "", 170, 5, 20, 80, style::Ticks},
      {110, Kind::Progress, "", 5, 85, 100, 8, 0},
      {111, Kind::Static, "label", 100, 70, 60, 8, 0},
      {IDOK, Kind::Button, "OK", 40, 100, 50, 14, style::DefPush},
      {IDCANCEL, Kind::Button, "Annuler", 100, 100, 50, 14, 0},
  };
  return t;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::UseDrivenHeadless(); }
};

// A dialog running modally on another thread, as a driver's message thread runs it.
struct ModalRun {
  explicit ModalRun(Dialog& d) : d_(d), t_([this] { code = d_.Execute(); }) {
    EXPECT_TRUE(d_.WaitOpen(30000));
  }
  int Join() {
    t_.join();
    return code;
  }
  Dialog& d_;
  std::atomic<int> code{-100};
  std::thread t_;
};

TEST_F(DialogTest, ResponseTableRoutesByIdAndNotification) {
  Dialog d(nullptr, Sample());
  std::vector<std::string> seen;
  d.OnCommand(102, [&] { seen.push_back("cmd102"); });
  d.OnCommand(103, [&] { seen.push_back("cmd103"); });
  d.OnNotify(Notify::Change, 101, [&] { seen.push_back("change101:" + d.GetItemText(101)); });
  d.OnNotify(Notify::Any, 109, [&] { seen.push_back("track" + std::to_string(d.TrackGetPos(109))); });
  d.OnNotify(Notify::SelChange, 108, [&] { seen.push_back("sel" + std::to_string(d.ListGetSel(108))); });
  ASSERT_TRUE(d.Create());
  d.ListAdd(108, "1s");
  d.ListAdd(108, "3s");
  d.TrackSetRange(109, 0, 4);
  d.Click(103);
  d.Click(102);
  d.Type(101, "ab");
  d.MoveTrackbar(109, 3);
  d.SelectItem(108, 1);
  d.Click(104);  // no entry: nothing, and no default either
  EXPECT_EQ(seen,
            (std::vector<std::string>{"cmd103", "cmd102", "change101:a", "change101:ab", "track3", "sel1"}));
}

TEST_F(DialogTest, RadioGroupsAreExclusiveWithinTheirGroupOnly) {
  Dialog d(nullptr, Sample());
  ASSERT_TRUE(d.Create());
  d.Click(151);
  d.Click(103);
  d.Click(104);
  EXPECT_FALSE(d.IsItemChecked(102));
  EXPECT_FALSE(d.IsItemChecked(103));
  EXPECT_TRUE(d.IsItemChecked(104));
  EXPECT_TRUE(d.IsItemChecked(151));
  d.CheckRadio(150, 152, 150);
  EXPECT_TRUE(d.IsItemChecked(150));
  EXPECT_FALSE(d.IsItemChecked(151));
}

TEST_F(DialogTest, ControlsByIdKeepTheirState) {
  Dialog d(nullptr, Sample());
  ASSERT_TRUE(d.Create());
  d.SetItemInt(106, -42);
  bool ok = false;
  EXPECT_EQ(d.GetItemInt(106, &ok), -42);
  EXPECT_TRUE(ok);
  d.SetItemText(106, "12x");
  EXPECT_EQ(d.GetItemInt(106, &ok), 0);
  EXPECT_FALSE(ok);
  d.Type(106, "-7a8");  // a number-only field takes digits only
  EXPECT_EQ(d.GetItemText(106), "78");
  d.Click(107);
  EXPECT_TRUE(d.IsItemChecked(107));
  d.EnableItem(107, false);
  d.Click(107);  // disabled: no effect
  EXPECT_TRUE(d.IsItemChecked(107));
  EXPECT_FALSE(d.IsItemEnabled(107));
  d.TrackSetRange(109, 0, 5);
  d.TrackSetPos(109, 9);
  EXPECT_EQ(d.TrackGetPos(109), 5);
  d.ProgressSetPos(110, 40);
  EXPECT_EQ(d.ProgressGetPos(110), 40);
  EXPECT_EQ(d.ListAdd(108, "a"), 0);
  EXPECT_EQ(d.ListAdd(108, "b"), 1);
  d.ListSetSel(108, 7);
  EXPECT_EQ(d.ListGetSel(108), -1);
  EXPECT_EQ(d.ListItem(108, 1), "b");
  d.FocusItem(101);
  EXPECT_EQ(d.FocusedItem(), 101);
  EXPECT_EQ(d.GetItemText(999), "");
  EXPECT_FALSE(d.HasItem(999));
}

TEST_F(DialogTest, ModalExecuteBlocksUntilClosedAndReturnsTheCode) {
  Dialog d(nullptr, Sample());
  ModalRun run(d);
  EXPECT_EQ(run.code.load(), -100);
  d.Click(IDOK);
  EXPECT_EQ(run.Join(), IDOK);
  EXPECT_FALSE(d.IsOpen());
  // The same object shows again, as a second message asks for the window again.
  ModalRun again(d);
  d.PressEscape();
  EXPECT_EQ(again.Join(), IDCANCEL);
}

TEST_F(DialogTest, CloseWindowOverrideSeesTheCode) {
  struct Conf : Dialog {
    Conf() : Dialog(nullptr, Sample()) {}
    void CloseWindow(int code) override {
      if (code == IDOK) saved = GetItemText(101);
      Dialog::CloseWindow(code);
    }
    std::string saved = "none";
  } d;
  ModalRun run(d);
  d.Type(101, "COM2:9600,N,8,1");
  d.PressEnter(101);  // Enter: the default button
  EXPECT_EQ(run.Join(), IDOK);
  EXPECT_EQ(d.saved, "COM2:9600,N,8,1");
}

TEST_F(DialogTest, CommandPostedInSetupArrivesAfterTheWindowShows) {
  struct Loader : Dialog {
    Loader() : Dialog(nullptr, Sample()) {
      OnCommand(1025, [this] {
        shownWhenLoaded = IsOpen();
        SetItemText(111, "loaded");
      });
    }
    void SetupWindow() override {
      PostCommand(1025);
      SetItemText(111, "setup");
      textAtSetupEnd = GetItemText(111);
    }
    bool shownWhenLoaded = false;
    std::string textAtSetupEnd;
  } d;
  ModalRun run(d);
  plat::testing::WaitUntil([&] { return d.GetItemText(111) == "loaded"; });
  EXPECT_EQ(d.textAtSetupEnd, "setup");
  EXPECT_EQ(d.GetItemText(111), "loaded");
  EXPECT_TRUE(d.shownWhenLoaded);
  d.Click(IDCANCEL);
  run.Join();
}

TEST_F(DialogTest, TimersTickUntilKilledAndStopWithTheWindow) {
  struct Counter : Dialog {
    Counter() : Dialog(nullptr, Sample()) {
      OnTimer([this](int id) {
        if (id != 1) return;
        ProgressSetPos(110, ++ticks * 10);
        if (ticks == 3) CloseWindow(IDOK);
      });
    }
    void SetupWindow() override { SetTimer(1, 10); }
    int ticks = 0;
  } d;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(d.Execute(), IDOK);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_EQ(d.ticks, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(d.ticks, 3);            // closing stopped the timer
  EXPECT_FALSE(d.SetTimer(1, 10));  // no window, no timer
}

TEST_F(DialogTest, ModelessWindowsLiveBesideAModalOne) {
  Dialog progress(nullptr, Sample());
  Dialog modal(nullptr, Sample());
  ASSERT_TRUE(progress.Create());
  ModalRun run(modal);
  progress.SetItemText(111, "Loading ...");
  EXPECT_EQ(progress.GetItemText(111), "Loading ...");
  // Another thread ends the modal one through the window, as a launcher closes its progress box.
  std::thread closer([&] { modal.CloseWindow(2); });
  closer.join();
  EXPECT_EQ(run.Join(), 2);
  EXPECT_TRUE(progress.IsOpen());
  progress.Destroy();
  EXPECT_FALSE(progress.IsOpen());
}

TEST_F(DialogTest, ModalChildTakesTheInputFromItsParent) {
  Dialog parent(nullptr, Sample());
  ASSERT_TRUE(parent.Create());
  Dialog child(&parent, Sample());
  ModalRun run(child);
  parent.Click(107);
  parent.PressEscape();
  EXPECT_FALSE(parent.IsItemChecked(107));
  EXPECT_TRUE(parent.IsOpen());
  child.Click(IDOK);
  EXPECT_EQ(run.Join(), IDOK);
  parent.Click(107);
  EXPECT_TRUE(parent.IsItemChecked(107));
}

TEST_F(DialogTest, AModalChildOpenedBeforeItsParentNeverUnblocksItForAnother) {
  Dialog parent(nullptr, Sample());
  Dialog early(&parent, Sample());
  ModalRun first(early);  // its parent is not open yet: it takes nothing from it
  ASSERT_TRUE(parent.Create());
  Dialog child(&parent, Sample());
  ModalRun second(child);
  early.Click(IDOK);
  EXPECT_EQ(first.Join(), IDOK);
  parent.Click(107);
  EXPECT_FALSE(parent.IsItemChecked(107)) << "the other modal child is still open";
  child.Click(IDOK);
  EXPECT_EQ(second.Join(), IDOK);
  parent.Click(107);
  EXPECT_TRUE(parent.IsItemChecked(107));
}

TEST_F(DialogTest, MissingTemplateFailsToExecute) {
  Dialog d(nullptr, 4242);
  EXPECT_EQ(d.Execute(), -1);
  EXPECT_FALSE(d.Create());
}

TEST_F(DialogTest, WindowStateAndPlacement) {
  DialogTemplate t = Sample();
  t.style |= wstyle::Centered | wstyle::Foreground;
  Dialog d(nullptr, t);
  ASSERT_TRUE(d.Create());
  int w, h, x, y, sw, sh;
  d.ClientSize(&w, &h);
  d.Position(&x, &y);
  ScreenSize(&sw, &sh);
  EXPECT_EQ(w, 200 * 6 / 4);
  EXPECT_EQ(h, 120 * 13 / 8);
  EXPECT_EQ(x, (sw - w) / 2);
  d.SetTopmost(true);
  EXPECT_TRUE(d.IsTopmost());
  d.FlashCaption();
  d.FlashCaption();
  EXPECT_EQ(d.FlashCount(), 2);
  d.SetCaption("PC-12");
  EXPECT_EQ(d.Caption(), "PC-12");
  EXPECT_TRUE(IsWindowVisible(&d));
}

TEST_F(DialogTest, TiledBackgroundColoursEditsWhiteAndOthersWithThePattern) {
  TDialogh d(nullptr, Sample());
  Brush bg = d.EraseBackground();
  ASSERT_EQ(bg.kind, Brush::Kind::Pattern);
  ASSERT_TRUE(bg.pattern);
  EXPECT_GT(bg.pattern->height, 1);
  CtlColors edit = d.CtlColor(101, CtlType::Edit);
  EXPECT_TRUE(edit.transparent);
  EXPECT_EQ(edit.brush, Brush::Solid(kWhite));
  for (CtlType t : {CtlType::Static, CtlType::Button, CtlType::ListBox, CtlType::Dialog}) {
    CtlColors c = d.CtlColor(111, t);
    EXPECT_TRUE(c.transparent);
    EXPECT_EQ(c.brush, bg);
  }
}

TEST_F(DialogTest, ProgramBitmapOneIsThePattern) {
  Bitmap b{2, 1, {0x112233, 0x445566}};
  AppModule().Resources().AddBitmap(1, b);
  TDialogh d(nullptr, Sample());
  EXPECT_EQ(d.EraseBackground().pattern->pixels, b.pixels);
}

// --- message boxes ---

TEST_F(DialogTest, MessageBoxesAnswerTheScriptThenTheirDefault) {
  headless::TakeBoxes();
  headless::ScriptAnswers({IDYES});
  EXPECT_EQ(
      MessageBox(nullptr, "WARNING !!\nDo it ?", "App", mb::YesNo | mb::IconExclamation | mb::DefButton2),
      IDYES);
  EXPECT_EQ(MessageBox(nullptr, "again ?", "App", mb::YesNo | mb::DefButton2), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "again ?", "App", mb::YesNo), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Can't open COM9", "", mb::IconExclamation), IDOK);
  auto boxes = headless::TakeBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, "WARNING !!\nDo it ?");
  EXPECT_EQ(boxes[0].caption, "App");
  EXPECT_EQ(boxes[3].caption, "Error");  // the system's default caption
  EXPECT_EQ(boxes[1].answer, IDNO);
}

TEST_F(DialogTest, MessageBoxHandlerSeesStyles) {
  unsigned seen = 0;
  headless::SetBoxHandler([&](const headless::BoxRecord& r) {
    seen = r.style;
    return IDCANCEL;
  });
  EXPECT_EQ(MessageBox(nullptr, "x", "Missing file", mb::IconStop | mb::Topmost), IDCANCEL);
  EXPECT_EQ(seen, mb::IconStop | mb::Topmost);
  headless::SetBoxHandler(nullptr);
}

TEST(ButtonsOf, EveryButtonSetAndDefault) {
  struct Case {
    unsigned style;
    int count, first, def;
  } cases[] = {{mb::Ok, 1, IDOK, IDOK},
               {mb::OkCancel | mb::DefButton2, 2, IDOK, IDCANCEL},
               {mb::YesNo, 2, IDYES, IDYES},
               {mb::YesNo | mb::DefButton2, 2, IDYES, IDNO},
               {mb::YesNoCancel | mb::DefButton3, 3, IDYES, IDCANCEL},
               {mb::Ok | mb::DefButton3, 1, IDOK, IDOK}};
  for (const Case& c : cases) {
    BoxButtons b = ButtonsOf(c.style);
    EXPECT_EQ(b.count, c.count) << c.style;
    EXPECT_EQ(b.ids[0], c.first) << c.style;
    EXPECT_EQ(b.defaultId, c.def) << c.style;
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST(UndrivenHeadless, ModalWindowClosesItselfAfterItsPostedCommands) {
  setenv("QR_UI", "headless", 1);
  headless::SetDriven(false);
  struct Loader : Dialog {
    Loader() : Dialog(nullptr, Sample()) {
      OnCommand(1025, [this] { loaded = true; });
    }
    void SetupWindow() override { PostCommand(1025); }
    bool loaded = false;
  } d;
  EXPECT_EQ(d.Execute(), IDCANCEL);
  EXPECT_TRUE(d.loaded);
}

TEST(UndrivenHeadless, BoxesFollowTheEnvironmentScriptAndAreLogged) {
  plat::testing::TempDir dir;
  std::string log = dir / "ui.log";
  setenv("QR_UI", "headless", 1);
  setenv("QR_UI_ANSWERS", "no,6", 1);
  setenv("QR_UI_LOG", log.c_str(), 1);
  EXPECT_EQ(MessageBox(nullptr, "Q1", "Setup", mb::YesNo), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Q2", "Setup", mb::YesNo | mb::DefButton2), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Done\r\n", "Setup", mb::IconInformation), IDOK);
  EXPECT_EQ(plat::testing::ReadBytes(log),
            "box\tSetup\tQ1\t7\nbox\tSetup\tQ2\t6\nbox\tSetup\tDone\\r\\n\t1\n");
}

}  // namespace
}  // namespace ui
