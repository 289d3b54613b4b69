// Scripted answers given to a program from outside, through $QR_UI_ANSWERS, on both backends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/temp_dir.h"
#include "tests/ui/xsession.h"

namespace uitest {
namespace {

std::string Demo() { return std::string(QR_TEST_BIN_DIR) + "/ui_demo"; }

// The demo's exit code is its window's close code, or the answer of its box.
int RunDemo(const char* backend, const char* answers, bool box) {
  plat::testing::TempDir dir;
  setenv("QR_UI", backend, 1);
  setenv("QR_UI_ANSWERS", answers, 1);
  std::vector<std::string> args = {Demo(), dir / "report.txt"};
  if (box) args.push_back("box");
  Program p(args);
  int code = p.Wait(20000);
  unsetenv("QR_UI_ANSWERS");
  return code;
}

TEST(ScriptedAnswers, AnswerTheWindowOrTheBoxOfAProgramWithoutDisplay) {
  unsetenv("DISPLAY");
  EXPECT_EQ(RunDemo("headless", "ok", false), 1);
  EXPECT_EQ(RunDemo("headless", "Cancel", false), 2);
  EXPECT_EQ(RunDemo("headless", "42", false), 42) << "no such control: closes with it";
  EXPECT_EQ(RunDemo("headless", "yes", true), 6);
  EXPECT_EQ(RunDemo("headless", "no", true), 7);
  EXPECT_EQ(RunDemo("headless", "maybe,yes", true), 7) << "a wrong word answers nothing: the default";
}

TEST(ScriptedAnswers, AnswerRealWindowsAndBoxesToo) {
  Xvfb x;
  ASSERT_TRUE(x.Ok());
  setenv("LSAN_OPTIONS", "suppressions=" QR_SOURCE_DIR "/tests/ui/lsan.supp:print_suppressions=0", 1);
  EXPECT_EQ(RunDemo("fltk", "ok", false), 1);
  EXPECT_EQ(RunDemo("fltk", "6", true), 6);
}

}  // namespace
}  // namespace uitest
