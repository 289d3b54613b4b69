#include "svcstart/wait_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "ui/testing/headless.h"

namespace svcstart {
namespace {

struct CountdownTest : ::testing::Test {
  static void SetUpTestSuite() { ui::testing::UseDrivenHeadless(); }
  StartSettings s{"dashpan /w", "", "Chambre 4"};
};

TEST_F(CountdownTest, TemplateAsTheProgramsKnowIt) {
  ui::DialogTemplate t = WaitTemplate();
  EXPECT_EQ(t.caption, "Svcstart v2");
  EXPECT_EQ(t.font.face, "MS Sans Serif");
  EXPECT_EQ(t.w, 183);
  EXPECT_EQ(t.h, 77);
  std::map<int, std::string> texts;
  for (const ui::Control& c : t.controls) texts[c.id] += c.text;
  EXPECT_EQ(texts[kIdUser], " -");
  EXPECT_EQ(texts[kIdStop], "STOP");
  EXPECT_EQ(texts[ui::kNoId], "Launching ...Login :Run   :");
}

TEST_F(CountdownTest, CountsElevenTicksThenGoes) {
  s.user = "operateur";
  TDialogWait w(s);
  auto started = std::chrono::steady_clock::now();
  auto run = std::async(std::launch::async, [&] { return w.Execute(); });
  ASSERT_TRUE(w.WaitOpen(10000));
  EXPECT_EQ(w.GetItemText(kIdAppName), "Chambre 4");
  EXPECT_EQ(w.GetItemText(kIdCommand), "dashpan /w");
  EXPECT_EQ(w.GetItemText(kIdUser), "operateur");
  ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(run.get(), ui::IDOK);
  EXPECT_TRUE(w.Go());
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(5400));
  EXPECT_GE(w.ProgressGetPos(kIdProgress), 100);
}

TEST_F(CountdownTest, StopClosesWithoutGo) {
  TDialogWait w(s);
  auto run = std::async(std::launch::async, [&] { return w.Execute(); });
  ASSERT_TRUE(w.WaitOpen(10000));
  EXPECT_EQ(w.GetItemText(kIdUser), " -") << "no user: the placeholder stays";
  while (w.ProgressGetPos(kIdProgress) < 20) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  w.Click(kIdStop);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.get(), ui::IDCANCEL);
  EXPECT_FALSE(w.Go());
}

}  // namespace
}  // namespace svcstart
