// Both plug-ins as real windows under a private Xvfb, started by the editor stand-in.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/plugins/plugin_fixture.h"
#include "tests/ui/xsession.h"

namespace plugin_test {
namespace {

class PlugInXvfbTest : public PlugInTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    PlugInTest::SetUp();
    setenv("QR_UI", "fltk", 1);
    setenv("LSAN_OPTIONS", "suppressions=" QR_SOURCE_DIR "/tests/ui/lsan.supp:print_suppressions=0", 1);
  }
  uitest::Xvfb x_;
};

TEST_F(PlugInXvfbTest, ShockplanShowsItsFieldsOnThePatternAndClosingEndsItThroughTheEditor) {
  Editor e(dir_, ShockplanProgram(), {Bin("Shockplan")});
  ASSERT_TRUE(e.Ready());
  auto w = uitest::WaitForWindow("Shockplan - choc thermique 3 zones", 20000);
  ASSERT_TRUE(w) << "no window";
  ASSERT_TRUE(WaitUntil([&] { return e.HasRequest("EnProgW=0"); }));
  auto img = uitest::CapturePainted(*w);
  ASSERT_TRUE(img);
  EXPECT_TRUE(uitest::WritePng(*img, uitest::ArtifactDir() + "/shockplan.png"));
  // The program's own pattern, tiled from the window's corner.
  EXPECT_EQ(img->At(1, 1) & 0xF0F0F0, 0xAAB9C8u & 0xF0F0F0);
  uitest::ClickAt(w->x + 4, w->y + 4);
  uitest::PressKey("Escape");
  ASSERT_TRUE(WaitUntil([&] { return e.Starts("plugin-exit\t"); }));
  EXPECT_EQ(e.Requests().back(), "EnProgW=1");
  EXPECT_TRUE(e.Has("closing-plugin"));
}

TEST_F(PlugInXvfbTest, ShockeditShowsAtTheRightAndEndsWhenTheEditorDropsTheExchange) {
  Editor e(dir_, ShockeditProgram(), {Bin("Shockedit")});
  ASSERT_TRUE(e.Ready());
  auto w = uitest::WaitForWindow("Shockedit - choc chaud/froid", 20000);
  ASSERT_TRUE(w) << "no window";
  auto img = uitest::CapturePainted(*w);
  ASSERT_TRUE(img);
  EXPECT_TRUE(uitest::WritePng(*img, uitest::ArtifactDir() + "/shockedit.png"));
  EXPECT_EQ(img->At(2, img->height - 2) & 0xF0F0F0, 0xEBD78Cu & 0xF0F0F0);  // its own face colour
  EXPECT_GT(w->x, 1024 / 2);                                               // at the right
  EXPECT_LE(w->x + w->w, 1024 - 32 + 8);
  e.Send("remove");
  ASSERT_TRUE(WaitUntil([&] { return e.Starts("plugin-exit\t"); }));
  EXPECT_TRUE(e.Has("plugin-exit\t0"));
}

}  // namespace
}  // namespace plugin_test
