// The pages in headless Chromium: the supervision overview, and a data page whose trend is
// drawn by uPlot from values.qrl and moves while the page stays open.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/test_temp_dir.h"
#include "webgate/testing/web_site.h"

namespace {

using webgate_testing::Browser;
using webgate_testing::WebSite;

int Number(const char* name, float value) {
  int i = CreateV(name, kTypeNumeric, false);
  SetV(i, &value, true, 0, 0);
  return i;
}

void Text(const char* name, const char* text) { SetV(CreateV(name, kTypeText, false), text, true, 0, 0); }

// A chamber whose temperature and humidity move for as long as it lives.
class MovingChamber {
 public:
  MovingChamber() {
    tcuve_ = Number("Tcuve", 20);
    humcuve_ = Number("HumCuve", 50);
    humid_ = Number("Humid_V", 48);
    Number("ConsCuve", 40);
    Number("ConsHum", 60);
    Number("Marche_Arret", 1);
    Text("Defaut", "");
    Text("Nom_Essai", "Cycle <b>1</b>");
    thread_ = std::thread([this] {
      for (int step = 0; !stop_; ++step) {
        DSetVF(tcuve_, static_cast<float>(30 + 10 * std::sin(step / 5.0)));
        DSetVF(humcuve_, static_cast<float>(55 + 5 * std::cos(step / 7.0)));
        DSetVF(humid_, static_cast<float>(50 + 4 * std::sin(step / 3.0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
  }
  ~MovingChamber() {
    stop_ = true;
    thread_.join();
  }

 private:
  int tcuve_, humcuve_, humid_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class PagesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready()) << "chanmgrd did not start";
    std::filesystem::create_directories(QR_ARTIFACT_DIR);
  }
  std::string Artifact(const std::string& name) { return std::string(QR_ARTIFACT_DIR) + "/" + name; }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
};

int Points(const std::string& dom) {
  std::smatch m;
  return std::regex_search(dom, m, std::regex("data-points=\"([0-9]+)\"")) ? std::stoi(m[1]) : 0;
}

TEST_F(PagesTest, DataPageDrawsAMovingTrend) {
  MovingChamber chamber;
  WebSite site({.folder = dir_ / "site", .marker = "Pch200.id"});
  ASSERT_TRUE(site.Ready()) << site.Diagnostics();
  Browser browser(dir_ / "profile");
  ASSERT_TRUE(browser.Found()) << "chromium not on PATH";
  // The page's polls run for 7 s of the browser's time before the page is taken (see
  // demo_browser_test.sh for the same page in real time).
  browser.SetExtraArgs({"--virtual-time-budget=7000"});

  std::optional<std::string> dom = browser.DumpDom(site.Url("/data.qrl"));
  ASSERT_TRUE(dom.has_value());
  EXPECT_NE(dom->find("<canvas"), std::string::npos) << "no uPlot chart: " << *dom;
  EXPECT_GE(Points(*dom), 2) << *dom;
  EXPECT_TRUE(std::regex_search(*dom, std::regex("id=\"Humid_V\">[0-9]+\\.[0-9]<"))) << *dom;
  // The test's name updated in place stays text.
  EXPECT_NE(dom->find(">Cycle &lt;b&gt;1&lt;/b&gt;</td>"), std::string::npos);

  std::string first = Artifact("data_trend_1.png"), second = Artifact("data_trend_2.png");
  ASSERT_TRUE(browser.Screenshot(site.Url("/data.qrl"), first, 1100, 1000));
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the values move on meanwhile
  ASSERT_TRUE(browser.Screenshot(site.Url("/data.qrl"), second, 1100, 1000));
  EXPECT_NE(plat::testing::ReadBytes(first), plat::testing::ReadBytes(second))
      << "the curve did not move";
}

TEST_F(PagesTest, OverviewListsTheMirroredEquipment) {
  for (int e = 1; e <= 3; ++e) {
    std::string p = "000" + std::to_string(e) + ".";
    Number((p + "Humid_V").c_str(), 40.0f + e);
    Number((p + "Temper_V").c_str(), 20.0f + e);
    Number((p + "Tcuve").c_str(), 30.0f + e);
    Number((p + "ConsCuve").c_str(), 35);
    Number((p + "Marche_Arret").c_str(), e == 2 ? 0 : 1);
    Text((p + "Defaut").c_str(), e == 2 ? "Surchauffe" : "");
    Text((p + "Nom_Essai").c_str(), ("Essai EQ0" + std::to_string(e)).c_str());
  }
  SetErrorV(SearchV("0003.Humid_V"), kInError);
  WebSite site({.folder = dir_ / "site"});
  ASSERT_TRUE(site.Ready()) << site.Diagnostics();
  Browser browser(dir_ / "profile");
  ASSERT_TRUE(browser.Found()) << "chromium not on PATH";
  std::optional<std::string> dom = browser.DumpDom(site.Url("/overview.qrl"));
  ASSERT_TRUE(dom.has_value());
  EXPECT_NE(dom->find("id=\"0001-Humid_V\">41.0 % HR<"), std::string::npos) << *dom;
  EXPECT_NE(dom->find("id=\"0003-Humid_V\">- % HR<"), std::string::npos);
  EXPECT_NE(dom->find("OFF (Alarm)"), std::string::npos);
  EXPECT_TRUE(browser.Screenshot(site.Url("/overview.qrl"), Artifact("overview.png"), 1100, 500));
}

}  // namespace
