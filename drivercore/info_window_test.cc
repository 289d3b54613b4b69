#include "drivercore/info_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/temp_dir.h"
#include "ui/testing/headless.h"

namespace drivercore {
namespace {

class InfoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::UseDrivenHeadless(); }
};

struct Texts {
  std::string v105, v102, v103, v101;
};

Texts ShowAndRead(const std::string& file) {
  TDialogVersion w(nullptr, kVersionDialogId, nullptr, file);
  Texts t;
  std::atomic<int> code{-100};
  std::thread run([&] { code = w.Execute(); });
  EXPECT_TRUE(w.WaitOpen(30000));
  t = {w.GetItemText(105), w.GetItemText(102), w.GetItemText(103), w.GetItemText(101)};
  EXPECT_EQ(w.Caption(), "Pilot Informations");
  w.Click(ui::IDOK);
  run.join();
  EXPECT_EQ(code.load(), ui::IDOK);
  return t;
}

TEST_F(InfoWindowTest, ShowsTheFourVersionStringsOfAProgramFile) {
  // The variable manager is a deliverable with its version block.
  Texts t = ShowAndRead(std::string(QR_BIN_DIR) + "/chanmgrd");
  EXPECT_FALSE(t.v105.empty());
  EXPECT_EQ(t.v103, "chanmgrd");
  EXPECT_EQ(t.v102, "Quorrel variable manager");
  EXPECT_NE(t.v101.find("Copyright"), std::string::npos);
}

TEST_F(InfoWindowTest, ProgramWithoutVersionBlockShowsFourEmptyTexts) {
  Texts t = ShowAndRead("");  // this test program has none
  EXPECT_EQ(t.v105 + t.v102 + t.v103 + t.v101, "");
}

TEST_F(InfoWindowTest, TemplateIsTheDriversWindow) {
  ui::DialogTemplate t = VersionDialogTemplate();
  EXPECT_EQ(t.font, (ui::Font{"Arial", 9}));
  EXPECT_EQ(t.w, 123);
  EXPECT_EQ(t.h, 99);
  ASSERT_EQ(t.controls.size(), 7u);
  EXPECT_EQ(t.controls[6].id, ui::IDOK);
  EXPECT_EQ(t.controls[6].text, "OK");
  // Statics and frames stand on the pattern; nothing of this template is an edit.
  TDialogVersion w;
  EXPECT_EQ(w.CtlColor(103, ui::CtlType::Static).brush, w.PatternBrush());
}

TEST_F(InfoWindowTest, TheDriversWindowIsClosedByItsUser) {
  std::atomic<bool> done{false};
  std::thread driver([&] {
    ShowInformationWindow();
    done = true;
  });
  ui::Dialog* w = ui::WaitForOpenWindow("Pilot Informations", 30000);
  ASSERT_TRUE(w);
  EXPECT_FALSE(done);  // the driver's thread waits for the window
  w->Click(ui::IDOK);
  driver.join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(ui::FindOpenWindow("Pilot Informations"));
}

TEST(InfoWindowUndriven, TwoRequestsShowTheWindowTwiceOneAfterTheOther) {
  plat::testing::TempDir dir;
  setenv("QR_UI", "headless", 1);
  setenv("QR_UI_LOG", (dir / "ui.log").c_str(), 1);
  ui::headless::SetDriven(false);  // no user: each window closes by itself
  ShowInformationWindow();
  ShowInformationWindow();
  std::ifstream f(dir / "ui.log");
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(),
            "window\tPilot Informations\nwindow\tPilot Informations\tclosed: no display\n"
            "window\tPilot Informations\nwindow\tPilot Informations\tclosed: no display\n");
}

}  // namespace
}  // namespace drivercore
