// The configuration dialog as a user sees it: a real window of the driver under a private Xvfb.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "tests/raw232/line_fixture.h"
#include "tests/ui/xsession.h"

namespace line_test {
namespace {

class DialogWindowTest : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    setenv("QR_UI", "fltk", 1);
    setenv("LSAN_OPTIONS", "suppressions=" QR_SOURCE_DIR "/tests/ui/lsan.supp:print_suppressions=0", 1);
  }
  uitest::Xvfb x_;
};

TEST_F(DialogWindowTest, OkOnTheRealWindowOpensTheLineAndWritesTheFile) {
  Pty(1);
  WriteLineConfig("[Config]\nMode=COM1:9600,N,8,1\nMessage=0,0\n");
  size_t d = Start("Raw232");
  int module = LoadedModule(d);
  ASSERT_GE(module, 0);
  ASSERT_TRUE(PostModuleMessage(module, kMsgShow));
  auto w = uitest::WaitForWindow("Raw232 - configuration communication", 20000);
  ASSERT_TRUE(w) << "no window";
  auto img = uitest::CapturePainted(*w);
  ASSERT_TRUE(img);
  EXPECT_TRUE(uitest::WritePng(*img, uitest::ArtifactDir() + "/raw232_configuration.png"));

  uitest::ClickAt(w->x + w->w / 2, w->y + 3);
  uitest::PressKey("Return");  // the default button, OK
  auto box = uitest::WaitForWindow("Raw232", 20000);
  ASSERT_TRUE(box) << "no message box";
  auto boxImg = uitest::CapturePainted(*box);
  if (boxImg) uitest::WritePng(*boxImg, uitest::ArtifactDir() + "/raw232_port_initialized.png");
  uitest::ClickAt(box->x + box->w / 2, box->y + 3);
  uitest::PressKey("Return");
  std::string file = DriverFolder() + "QR_raw232.inf";
  EXPECT_TRUE(WaitUntil([&] { return plat::GetProfileString(file, "Config", "EnableEOT", "") == "1"; }, 20000));
  EXPECT_EQ(plat::GetProfileString(file, "Config", "Eot_Reply", ""), "0");
  EXPECT_EQ(plat::GetProfileString(file, "Config", "Mode", ""), "COM1:9600,N,8,1");
  EXPECT_TRUE(drivers_[d].StillRunning());
}

}  // namespace
}  // namespace line_test
