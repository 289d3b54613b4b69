#include "tunereg/tunereg_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"
#include "ui/headless.h"
#include "ui/message_box.h"
#include "ui/testing/headless.h"

namespace tunereg {
namespace {

using plat::testing::ReadBytes;

const char kRegul[] =
    "[ACTION]\r\ncka_min=3\r\ncka_max=5\r\n[APPROCHE]\r\ncka_Approche=4\r\n[AUTRES]\r\n"
    "TReg_min=20\r\nTReg_max=20\r\nkeep=me\r\n";

class TuningWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::UseDrivenHeadless();
    ui::headless::TakeBoxes();
    plat::CreateDirectory(dir_ / "regul");
    t_.regulFolder = dir_ / "regul/";
    t_.regulPath = dir_.Write("regul/boiler.regul", kRegul);
    t_.action.rows[0] = {2, 4};  // 8
    t_.action.rows[1] = {3, 6};  // 18, closest to 3 x 5
    t_.action.count = 2;
    t_.speed.rows[0] = {10, 20};  // 200, 200 from 20 x 20
    t_.speed.rows[1] = {20, 30};  // 600, 200 too: the lower row wins
    t_.speed.rows[2] = {60, 120};
    t_.speed.count = 3;
    t_.values = {3, 5, 20, 20};
  }

  // Runs the window on a thread of its own, as a user would see it; gives its close code.
  int Run(const std::function<void(TDialogF&)>& user) {
    TDialogF d(t_);
    int code = -100;
    std::thread t([&] { code = d.Execute(); });
    EXPECT_TRUE(d.WaitOpen(30000));
    user(d);
    t.join();
    return code;
  }

  std::string ScriptConf(const std::string& bytes) {
    std::string p = dir_.Write("regul/Script.conf", bytes);
    plat::SetLastWriteTime(p, kOld);
    return p;
  }

  static constexpr plat::FileTime kOld = 132223104000000000LL;  // 2020-01-01
  plat::testing::TempDir dir_;
  Tuning t_;
};

TEST_F(TuningWindow, SlidersStartOnTheClosestRowsAndOkWritesThemUnmoved) {
  int code = Run([](TDialogF& d) {
    EXPECT_EQ(d.TrackGetPos(kActionSlider), 0) << "the last row, at the top";
    EXPECT_EQ(d.TrackGetPos(kSpeedSlider), 2) << "row 0 of 3, at the bottom";
    EXPECT_EQ(d.GetItemText(kActionText), "");
    EXPECT_EQ(d.GetItemText(kSpeedText), "");
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(code, ui::IDOK);
  EXPECT_EQ(ReadBytes(t_.regulPath),
            "[ACTION]\r\ncka_min=3.0\r\ncka_max=6.0\r\n[APPROCHE]\r\ncka_Approche=4.5\r\n[AUTRES]\r\n"
            "TReg_min=10.0\r\nTReg_max=20.0\r\nkeep=me\r\n");
}

TEST_F(TuningWindow, TheWindowShowsTheRegulationFileOnItsPattern) {
  Run([&](TDialogF& d) {
    EXPECT_EQ(d.Caption(), t_.regulPath);
    EXPECT_EQ(d.bkgnd, ui::MakeRgb(210, 235, 200));
    ui::Brush b = d.EraseBackground();
    ASSERT_EQ(b.kind, ui::Brush::Kind::Pattern);
    EXPECT_EQ(b.pattern->width, 1);
    EXPECT_EQ(b.pattern->height, 400);
    EXPECT_EQ(d.CtlColor(kActionText, ui::CtlType::Edit).brush, ui::Brush::Solid(ui::kWhite));
    EXPECT_EQ(d.CtlColor(ui::kNoId, ui::CtlType::Static).brush, b);
    EXPECT_TRUE(d.CtlColor(ui::kNoId, ui::CtlType::Static).transparent);
    d.PressEscape();
  });
}

TEST_F(TuningWindow, TextsFollowTheSlidersAndOkWritesTheRowsChosen) {
  std::string conf = ScriptConf("x");
  int code = Run([](TDialogF& d) {
    d.MoveTrackbar(kActionSlider, 1);
    EXPECT_EQ(d.GetItemText(kActionText), "2.0 - 4.0");
    EXPECT_EQ(d.GetItemText(kSpeedText), "10s - 20s") << "both texts, whichever slider moved";
    d.MoveTrackbar(kSpeedSlider, 0);
    EXPECT_EQ(d.GetItemText(kSpeedText), "60s - 120s");
    EXPECT_EQ(d.ActionRow(), 0);
    EXPECT_EQ(d.SpeedRow(), 2);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(code, ui::IDOK);
  EXPECT_EQ(ReadBytes(t_.regulPath),
            "[ACTION]\r\ncka_min=2.0\r\ncka_max=4.0\r\n[APPROCHE]\r\ncka_Approche=3.0\r\n[AUTRES]\r\n"
            "TReg_min=60.0\r\nTReg_max=120.0\r\nkeep=me\r\n");
  EXPECT_EQ(plat::GetFileInfo(conf)->lastWriteTime, kOld) << "not supervised: Script.conf untouched";
}

TEST_F(TuningWindow, CancelWritesNothing) {
  t_.supervised = true;
  std::string conf = ScriptConf("x");
  for (auto cancel : {+[](TDialogF& d) { d.Click(ui::IDCANCEL); }, +[](TDialogF& d) { d.PressClose(); }}) {
    EXPECT_EQ(Run([&](TDialogF& d) {
                d.MoveTrackbar(kActionSlider, 1);
                cancel(d);
              }),
              ui::IDCANCEL);
    EXPECT_EQ(ReadBytes(t_.regulPath), kRegul);
    EXPECT_EQ(plat::GetFileInfo(conf)->lastWriteTime, kOld);
  }
}

TEST_F(TuningWindow, SupervisedOkMarksScriptConfWithoutChangingAByte) {
  t_.supervised = true;
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i % 251);  // a zero byte, and 3000 beyond 2000
  std::string conf = ScriptConf(bytes);
  std::filesystem::create_hard_link(conf, dir_ / "same-file");  // stays the file's if not replaced
  plat::FileTime before = plat::SystemTimeAsFileTime() - 20000000;
  EXPECT_EQ(Run([](TDialogF& d) { d.Click(ui::IDOK); }), ui::IDOK);
  EXPECT_GE(plat::GetFileInfo(conf)->lastWriteTime, before);
  EXPECT_EQ(ReadBytes(conf), bytes);
  EXPECT_TRUE(std::filesystem::equivalent(conf, dir_ / "same-file")) << "changed in place";
  EXPECT_NE(ReadBytes(t_.regulPath), kRegul);
}

TEST_F(TuningWindow, SupervisedWithoutScriptConfCreatesNone) {
  t_.supervised = true;
  EXPECT_EQ(Run([](TDialogF& d) { d.Click(ui::IDOK); }), ui::IDOK);
  EXPECT_FALSE(plat::FileExists(dir_ / "regul/Script.conf"));
  EXPECT_NE(ReadBytes(t_.regulPath), kRegul);
}

TEST_F(TuningWindow, AFileThatCannotBeWrittenIsToldAndNothingIsSignalled) {
  t_.supervised = true;
  plat::CreateDirectory(dir_ / "engine");
  t_.regulFolder = dir_ / "engine/";
  std::string conf = dir_.Write("engine/Script.conf", "x");
  plat::SetLastWriteTime(conf, kOld);
  EXPECT_EQ(Run([&](TDialogF& d) {
              std::filesystem::remove_all(dir_ / "regul");  // the folder went away meanwhile
              d.Click(ui::IDOK);
            }),
            ui::IDOK);
  auto boxes = ui::headless::TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot write " + t_.regulPath);
  EXPECT_EQ(boxes[0].caption, "Tunereg.exe");
  EXPECT_EQ(boxes[0].style, ui::mb::IconStop | ui::mb::Topmost);
  EXPECT_EQ(plat::GetFileInfo(conf)->lastWriteTime, kOld);
}

}  // namespace
}  // namespace tunereg
