// The tuning window as a user sees it under a private Xvfb: shown on its pattern, one slider moved
// with the mouse and the other with the keyboard, confirmed with Enter.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/testing/wait.h"
#include "tests/tunereg/tunereg_fixture.h"
#include "tests/ui/xsession.h"

namespace tunereg_test {
namespace {

struct Pixels {
  int left, top, cx, cy;  // client origin on the screen, base units of the window's font
  int X(int du) const { return left + du * cx / 4; }
  int Y(int du) const { return top + du * cy / 8; }
};

// The window is 256 x 218 dialog units: its pixel size gives the base units back.
std::optional<Pixels> BaseUnits(const uitest::WindowRect& w) {
  for (int cy = 4; cy < 64; ++cy)
    if (218 * cy / 8 == w.h && w.w % 64 == 0) return Pixels{w.x, w.y, w.w / 64, cy};
  return std::nullopt;
}

// The window once it shows something else than before and is painted (a loaded machine may be
// slow to take the input in).
std::optional<uitest::Image> ChangedFrom(const uitest::Image& before, const uitest::WindowRect& w) {
  std::optional<uitest::Image> img;
  plat::testing::WaitUntil([&] { return (img = uitest::CapturePainted(w)) && img->rgb != before.rgb; });
  return img;
}

class TuneregWindow : public TuneregTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    // In sanitizer builds the program must not fail on the font libraries' caches.
    setenv("LSAN_OPTIONS", "suppressions=" QR_SOURCE_DIR "/tests/ui/lsan.supp:print_suppressions=0", 1);
    TuneregTest::SetUp();
    std::ofstream(Settings() + "tunereg.ini", std::ios::binary)
        << "[Action]\r\nAction1=1/2\r\nAction2=2/4\r\nAction3=3/6\r\nAction4=4/8\r\n"
           "[Speed]\r\nSpeed1=10/20\r\nSpeed2=20/40\r\nSpeed3=40/80\r\n";
    std::ofstream(Regul() + "boiler.regul", std::ios::binary)
        << "[ACTION]\r\ncka_min=2\r\ncka_max=4\r\n[AUTRES]\r\nTReg_min=20\r\nTReg_max=40\r\n";
  }
  uitest::Xvfb x_;
};

TEST_F(TuneregWindow, MovedWithMouseAndKeyboardAndConfirmed) {
  int compile = Variable("Compile_Script", 0);
  RunOptions o;
  o.args = {"boiler"};
  o.realWindows = true;
  pid_t pid = Start(o);
  auto w = uitest::WaitForWindow(Regul() + "boiler.regul", 20000);
  ASSERT_TRUE(w) << "no window";
  auto shown = uitest::CapturePainted(*w);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(uitest::WritePng(*shown, uitest::ArtifactDir() + "/tunereg.png"));
  EXPECT_EQ(shown->At(1, 1) & 0xF0F0F0, 0xBCDEB0u & 0xF0F0F0) << "the green strip at the top";
  auto px = BaseUnits(*w);
  ASSERT_TRUE(px) << w->w << "x" << w->h;

  // Action (101 at 20,16 24x96): a click at the bottom of its track, the lowest row.
  uitest::ClickAt(px->X(32), px->Y(16 + 96) - 3);
  // Speed (106): Tab moves there, End takes it to the bottom.
  uitest::PressKey("Tab");
  uitest::PressKey("End");
  auto moved = ChangedFrom(*shown, *w);
  ASSERT_TRUE(moved) << "the sliders and their texts did not change on the screen";
  EXPECT_TRUE(uitest::WritePng(*moved, uitest::ArtifactDir() + "/tunereg_moved.png"));
  uitest::PressKey("Return");
  EXPECT_EQ(Wait(pid, 20000), 0);
  EXPECT_EQ(ReadBytes(Regul() + "boiler.regul"),
            "[ACTION]\r\ncka_min=1.0\r\ncka_max=2.0\r\n[AUTRES]\r\nTReg_min=10.0\r\nTReg_max=20.0\r\n"
            "[APPROCHE]\r\ncka_Approche=1.5\r\n");
  EXPECT_EQ(Value(compile), 1.0f);
}

TEST_F(TuneregWindow, ScriptedOkConfirmsTheRealWindowToo) {
  RunOptions o;
  o.args = {"boiler"};
  o.answers = "ok";
  o.realWindows = true;
  EXPECT_EQ(Run(o), 0);
  EXPECT_EQ(ReadBytes(Regul() + "boiler.regul"),
            "[ACTION]\r\ncka_min=2.0\r\ncka_max=4.0\r\n[AUTRES]\r\nTReg_min=20.0\r\nTReg_max=40.0\r\n"
            "[APPROCHE]\r\ncka_Approche=3.0\r\n");
}

}  // namespace
}  // namespace tunereg_test
