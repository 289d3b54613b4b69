// The skip list as a user sees it under a private Xvfb: the list dialog shown, then cancelled
// with Escape, which loads nothing.
#include "tests/cfgtools/cfgtools_fixture.h"
#include "tests/ui/xsession.h"

namespace cfgtools_test {
namespace {

class SkiploadWindow : public CfgtoolsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    // In sanitizer builds the program must not fail on the font libraries' caches.
    setenv("LSAN_OPTIONS", "suppressions=" QR_SOURCE_DIR "/tests/ui/lsan.supp:print_suppressions=0", 1);
    CfgtoolsTest::SetUp();
  }
  uitest::Xvfb x_;
};

TEST_F(SkiploadWindow, ListShownAndCancelled) {
  StartManager("EN");
  std::string listed = Put(Source(), "/Prog/a.prg", "delivered", kNew);
  Put(Data(), "/Prog/a.prg", "user's", kOld);
  Put(Inst(), "FilesSkip.txt", listed + "\r\n" + Source() + "/b.ini\r\n");
  pid_t pid = Start("Skipload", {.realWindows = true});
  auto w = uitest::WaitForWindow("Files not updated", 20000);
  ASSERT_TRUE(w) << "no window";
  auto shown = uitest::CapturePainted(*w);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(uitest::WritePng(*shown, uitest::ArtifactDir() + "/skipload_list.png"));
  uitest::PressKey("Escape");
  EXPECT_EQ(Wait(pid, 20000), 0);
  EXPECT_EQ(Bytes(Data() + "/Prog/a.prg"), "user's");
}

}  // namespace
}  // namespace cfgtools_test
