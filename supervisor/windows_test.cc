// The message and progress windows on the driven headless backend.
#include "supervisor/windows.h"

#include <gtest/gtest.h>

#include <thread>

#include "ui/testing/headless.h"

namespace supervisor {
namespace {

class WindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::testing::UseDrivenHeadless(); }
};

TEST_F(WindowsTest, MessageWindowGivesTextAndBroadcastOnOkOnly) {
  TMes box("PC12");
  std::thread user([&] {
    ASSERT_TRUE(box.WaitOpen(5000));
    EXPECT_EQ(box.Caption(), "PC12");
    box.Type(kIdMessageText, std::string(250, 'x'));
    box.Click(kIdBroadcast);
    box.Click(ui::IDOK);
  });
  EXPECT_EQ(box.Execute(), ui::IDOK);
  user.join();
  EXPECT_EQ(box.Input().text, std::string(199, 'x'));
  EXPECT_TRUE(box.Input().broadcast);

  TMes cancelled("PC12");
  std::thread other([&] {
    ASSERT_TRUE(cancelled.WaitOpen(5000));
    cancelled.Type(kIdMessageText, "hello");
    cancelled.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(cancelled.Execute(), ui::IDCANCEL);
  other.join();
  EXPECT_EQ(cancelled.Input().text, "");
}

TEST_F(WindowsTest, ProgressWindowBlinksItsTextAndCaptionUntilClosed) {
  Tdd progress;
  std::thread run([&] { progress.Execute(); });
  ASSERT_TRUE(progress.WaitOpen(5000));
  EXPECT_EQ(progress.Caption(), "                       Network");
  bool blank = false, loading = false;
  for (int i = 0; i < 200 && !(blank && loading); ++i) {
    std::string t = progress.GetItemText(kIdLoading);
    blank = blank || t.empty();
    loading = loading || t == "Loading ...";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(blank && loading);
  EXPECT_GT(progress.FlashCount(), 0);
  progress.Destroy(ui::IDCANCEL);
  run.join();
  EXPECT_EQ(progress.CloseCode(), ui::IDCANCEL);
}

}  // namespace
}  // namespace supervisor
