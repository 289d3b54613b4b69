#include "drivers/probe485/probe_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ui/ui_test_support.h"

namespace probe485 {
namespace {

bool TextBecomes(ui::Dialog& w, const std::string& text, int timeoutMs = 10000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (w.GetItemText(kCountersText) != text) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class ProbeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::UseDrivenHeadless(); }
};

TEST_F(ProbeWindowTest, ShowsTheCountersAndRazSetsThemBackToZero) {
  ExchangeCounters counters;
  for (int i = 0; i < 10; ++i) counters.Count(i % 5 != 0);  // 10 queries, 8 good
  std::thread driver([&] { ShowProbeWindow(counters); });
  ui::Dialog* w = ui::WaitForOpenWindow("Probe485 v 1.2", 30000);
  ASSERT_TRUE(w);
  EXPECT_TRUE(TextBecomes(*w, "Total Com: 10 dont 8 OK et 2 avec erreurs")) << w->GetItemText(kCountersText);
  // The timer follows the counters while the window is open.
  counters.Count(false);
  EXPECT_TRUE(TextBecomes(*w, "Total Com: 11 dont 8 OK et 3 avec erreurs")) << w->GetItemText(kCountersText);
  w->Click(kResetButton);
  EXPECT_TRUE(TextBecomes(*w, "Total Com: 0 dont 0 OK et 0 avec erreurs")) << w->GetItemText(kCountersText);
  EXPECT_EQ(counters.Read().total, 0u);
  EXPECT_EQ(counters.Read().good, 0u);
  w->Click(ui::IDOK);
  driver.join();
  EXPECT_FALSE(ui::FindOpenWindow("Probe485 v 1.2"));
}

TEST_F(ProbeWindowTest, TemplateIsTheDriversWindow) {
  ui::DialogTemplate t = WindowTemplate();
  EXPECT_EQ(t.caption, "Probe485 v 1.2");
  EXPECT_EQ(t.font, (ui::Font{"Verdana", 8}));
  auto find = [&](int id) {
    for (const auto& c : t.controls)
      if (c.id == id) return c;
    return ui::Control{};
  };
  EXPECT_EQ(find(kResetButton).text, "raz");
  EXPECT_EQ(find(kResetButton).kind, ui::Kind::Button);
  EXPECT_EQ(find(ui::IDOK).text, "OK");
  EXPECT_EQ(find(kCountersText).kind, ui::Kind::Static);
  EXPECT_EQ(t.controls[0].kind, ui::Kind::Icon);
  EXPECT_EQ(t.controls[1].text,
            "Pilote pour Vaisala mode RS 485\nD\xE9" "velopp\xE9" " initialement pour le modele HMT337.\n\n"
            "Utilisez le fichier QR_Probe485.ini pour la configuration du pilote.");
}

TEST(CountersText, GivesTotalGoodAndFailed) {
  EXPECT_EQ(CountersText({10, 8}), "Total Com: 10 dont 8 OK et 2 avec erreurs");
  EXPECT_EQ(CountersText({0, 0}), "Total Com: 0 dont 0 OK et 0 avec erreurs");
}

}  // namespace
}  // namespace probe485
