// The configuration dialog of a running Gpibdrv as its user sees it, under a private Xvfb:
// opened by the variable manager's request, captured, typed in and confirmed.
#include <gtest/gtest.h>

#include "tests/gpibdrv/gpibdrv_fixture.h"
#include "tests/ui/xsession.h"

namespace gpibdrv_test {
namespace {

// The template is 250 x 176 dialog units: a point of it on the screen.
struct Scale {
  const uitest::WindowRect& w;
  int X(int du) const { return w.x + du * w.w / 250; }
  int Y(int du) const { return w.y + du * w.h / 176; }
};

class GpibdrvWindowTest : public GpibdrvTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    GpibdrvTest::SetUp();
    setenv("QR_UI", "fltk", 1);
    setenv("QR_LANG", "FR", 1);
    setenv("LSAN_OPTIONS", "suppressions=" QR_SOURCE_DIR "/tests/ui/lsan.supp:print_suppressions=0", 1);
  }
  void TearDown() override {
    GpibdrvTest::TearDown();
    unsetenv("QR_LANG");
  }
  uitest::Xvfb x_;
};

TEST_F(GpibdrvWindowTest, OkWritesAnExplicitAddressThatTheBoardKeeps) {
  GpibSim& sim = Sim();
  StartOnline();  // no configuration file: the board's own address 4
  ASSERT_TRUE(PostModuleMessage(module_, kMsgShow));
  auto w = uitest::WaitForWindow("Gpibdrv - configuration", 15000);
  ASSERT_TRUE(w) << "no window";
  auto img = uitest::CapturePainted(*w);
  ASSERT_TRUE(img);
  EXPECT_TRUE(uitest::WritePng(*img, uitest::ArtifactDir() + "/gpibdrv_configuration.png"));

  Scale s{*w};
  uitest::ClickAt(s.X(37), s.Y(23));  // the address, "4"
  uitest::PressKey("End");
  uitest::PressKey("BackSpace");
  uitest::TypeText("7");
  uitest::ClickAt(s.X(83), s.Y(160));  // OK
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(ConfigFile()); }, 10000));
  EXPECT_TRUE(WaitUntil([&] {
    return plat::testing::ReadBytes(ConfigFile()) ==
           "[Config]\r\nAdresse=7\r\nTimeOut=11\r\nEOS1=13\r\nEOS2=10\r\nEOI=1\r\n";
  }, 5000)) << plat::testing::ReadBytes(ConfigFile());
  EXPECT_TRUE(sim.WaitStatus("online pad=7 tmo=11 eot=1 eos=0x0000"));

  EXPECT_EQ(sim.Command("address 7"), "ok");
  EXPECT_EQ(sim.Command("write T?"), "ok");
  EXPECT_TRUE(WaitUntil([] { return Shows("RxGpibdrv", "T?"); }, 5000));
  EXPECT_TRUE(sim.WaitStatus("online pad=7 tmo=11 eot=1 eos=0x0000"));  // still its address after the transfer
}

}  // namespace
}  // namespace gpibdrv_test
