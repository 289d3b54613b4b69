// Webgate run by a real lighttpd on loopback, against a private variable manager, and looked at
// in headless Chromium; each site test runs with Webgate as a CGI and as FastCGI processes.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/temp_dir.h"
#include "tests/webgate/table_values.h"
#include "webgate/testing/cgi_run.h"
#include "webgate/testing/web_site.h"

namespace {

using webgate_testing::Browser;
using webgate_testing::CgiRun;
using webgate_testing::HttpGet;
using webgate_testing::RunWebgateCgi;
using webgate_testing::WebSite;

using webgate_tests::Numeric;
using webgate_tests::Text;
using webgate_tests::Value;

// The variables of a climatic chamber in the middle of a test.
void MakeChamber() {
  Numeric("Tcuve", 21.456f);
  Numeric("ConsCuve", 25);
  Numeric("HumCuve", 45.2f);
  Numeric("ConsHum", 50);
  Numeric("Pente", 1.5f);
  Numeric("ConsPente", 2);
  Numeric("Marche_Arret", 1);
  Numeric("Numeroseg", 3);
  Numeric("TpsTot_Ecoul\xE9", 3725.4f);
  Numeric("TpsTot_Restant", 59);
  Numeric("Debut_Essai", std::bit_cast<float>(int32_t{1766563200}));
  Numeric("TMinUtil", -40);
  Numeric("TMaxUtil", 180);
  Text("Defaut", "");
  Text("Nom_Essai", "Cycle <b>&\"caf\xE9\"</b>");
  Text("Programme en cours", "IEC 60068-2-38");
  SetErrorV(Numeric("TProduit", 23), kInError);
}

enum class Mode { kCgi, kFastCgi };

class WebgateSiteTest : public testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready()) << "chanmgrd did not start";
    MakeChamber();
    site_ = std::make_unique<WebSite>(Options(dir_ / "site", "Pch200.id"));
    ASSERT_TRUE(site_->Ready()) << site_->Diagnostics();
  }

  webgate_testing::SiteOptions Options(const std::string& folder, const std::string& marker = {}) {
    return {.folder = folder, .marker = marker, .fastcgi = GetParam() == Mode::kFastCgi};
  }

  std::string Get(const std::string& target) {
    auto reply = HttpGet(site_->Port(), target);
    EXPECT_TRUE(reply.has_value()) << target;
    return reply ? reply->body : std::string();
  }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::unique_ptr<WebSite> site_;
};

TEST_P(WebgateSiteTest, BrowserShowsTheDataPageAndASettingWrittenThroughSetv) {
  Browser browser(dir_ / "profile");
  ASSERT_TRUE(browser.Found()) << "chromium not on PATH";

  std::optional<std::string> dom = browser.DumpDom(site_->Url("/data.qrl"));
  ASSERT_TRUE(dom.has_value());
  EXPECT_NE(dom->find("<title>Enceinte climatique - Cycle"), std::string::npos) << *dom;
  EXPECT_NE(dom->find("id=\"Tcuve\">21.5<"), std::string::npos);
  EXPECT_NE(dom->find("id=\"ConsCuve\">25.0<"), std::string::npos);
  EXPECT_NE(dom->find("id=\"PWRSTATE\">ON<"), std::string::npos);
  EXPECT_NE(dom->find("id=\"TpsTot_Ecoule\">1h02,05<"), std::string::npos);
  EXPECT_NE(dom->find("id=\"TProduit\">-<"), std::string::npos);
  // A date in the language's short form, then the time without its seconds.
  EXPECT_TRUE(std::regex_search(
      *dom, std::regex("id=\"Debut_Essai\">[0-9]+[/.-][0-9]+[/.-][0-9]+ - [0-9]+:[0-9]+<")));
  // The test's name arrives as text, not as markup: no <b> element in the page.
  EXPECT_NE(dom->find("id=\"Nom_Essai\">Cycle &lt;b&gt;&amp;\"caf\xC3\xA9\"&lt;/b&gt;<"), std::string::npos);

  std::filesystem::create_directories(QR_ARTIFACT_DIR);
  std::string png = std::string(QR_ARTIFACT_DIR) + "/data_page.png";
  EXPECT_TRUE(browser.Screenshot(site_->Url("/data.qrl"), png)) << png;

  // What the settings form sends; the pair without '=' ends the writes.
  dom = browser.DumpDom(site_->Url("/setv.qrl?ConsCuve=30.5&foo&ConsHum=60"));
  ASSERT_TRUE(dom.has_value());
  EXPECT_NE(dom->find("id=\"now-ConsCuve\">30.5<"), std::string::npos) << *dom;
  EXPECT_FLOAT_EQ(Value("ConsCuve"), 30.5f);
  EXPECT_FLOAT_EQ(Value("ConsHum"), 50);
  EXPECT_TRUE(
      browser.Screenshot(site_->Url("/settings.qrl"), std::string(QR_ARTIFACT_DIR) + "/settings_page.png"));

  dom = browser.DumpDom(site_->Url("/data.qrl"));
  ASSERT_TRUE(dom.has_value());
  EXPECT_NE(dom->find("id=\"ConsCuve\">30.5<"), std::string::npos) << *dom;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Another site's page (another port, reached under another host name) cannot write a set point
// with an image the browser loads in the background, while a link of that page that is followed
// writes it.
TEST_P(WebgateSiteTest, AnotherSitesImageDoesNotWriteButItsFollowedLinkDoes) {
  Browser browser(dir_ / "profile");
  ASSERT_TRUE(browser.Found()) << "chromium not on PATH";
  Numeric("Consigne", 20);
  WebSite other(Options(dir_ / "other"));
  ASSERT_TRUE(other.Ready()) << other.Diagnostics();
  std::string setv = site_->Url("/setv.qrl?Consigne=");
  std::ofstream(other.WebDir() + "/image.html")
      << "<html><body><p>forum</p><img src=\"" << setv << "99\"></body></html>";
  std::ofstream(other.WebDir() + "/link.html")
      << "<html><body><a id=\"go\" href=\"" << setv
      << "42\">settings</a><script>"
         "addEventListener('load', () => document.getElementById('go').click());"
         "</script></body></html>";
  // localhost and 127.0.0.1 are two sites to the browser: the image is a cross-site request.
  for (std::string host : {"localhost", "127.0.0.1"}) {
    std::string page = "http://" + host + ":" + std::to_string(other.Port()) + "/image.html";
    std::optional<std::string> dom = browser.DumpDom(page);
    ASSERT_TRUE(dom.has_value()) << page;
    EXPECT_NE(dom->find("forum"), std::string::npos) << *dom;
    EXPECT_FLOAT_EQ(Value("Consigne"), 20) << page;
  }
  std::string journal = plat::testing::ReadBytes(GetJournalPath());
  EXPECT_NE(journal.find("mode no-cors, dest image, origin http://localhost:" + std::to_string(other.Port()) +
                         "): Consigne"),
            std::string::npos)
      << journal;

  browser.DumpDom("http://localhost:" + std::to_string(other.Port()) + "/link.html");
  EXPECT_TRUE(WaitUntil([] { return Value("Consigne") == 42; }, 20000)) << Value("Consigne");
}

TEST_P(WebgateSiteTest, MarkerFileChoosesTheDataPage) {
  struct Case {
    const char* marker;
    const char* title;
  };
  for (Case c : {Case{"Pch200.id", "Enceinte climatique"}, Case{"PcChoc.id", "Enceinte de choc"},
                 Case{"Station.id", "Enceinte thermique"}, Case{nullptr, "Enceinte climatique"}}) {
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "site")) {
      if (e.path().extension() == ".id") std::filesystem::remove(e.path());
    }
    if (c.marker) std::ofstream(dir_ / ("site/" + std::string(c.marker)));
    EXPECT_NE(Get("/DATA.QRL").find(std::string("<title>") + c.title), std::string::npos)
        << (c.marker ? c.marker : "no marker");
  }
}

TEST_P(WebgateSiteTest, LongQueryWritesEveryValueInFull) {
  std::string query = "/setv.qrl?";
  for (int i = 0; i < 12; ++i) query += "Pad_Sans_Variable_" + std::to_string(i) + "=1&";
  query += "ConsCuve=-12.25&TMaxUtil=175.125";
  ASSERT_GT(query.size(), 299u);
  Get(query);
  EXPECT_FLOAT_EQ(Value("ConsCuve"), -12.25f);
  EXPECT_FLOAT_EQ(Value("TMaxUtil"), 175.125f);
}

TEST_P(WebgateSiteTest, ValuesThatAreNotNumbersAreNotWritten) {
  Get("/setv.qrl?ConsCuve=&ConsHum=55%2C5&TMinUtil=-30");
  EXPECT_FLOAT_EQ(Value("ConsCuve"), 25);
  EXPECT_FLOAT_EQ(Value("ConsHum"), 50);
  EXPECT_FLOAT_EQ(Value("TMinUtil"), -30);
}

TEST_P(WebgateSiteTest, RootShowsTheDataPageAndRawTemplatesAreRefused) {
  EXPECT_NE(Get("/").find("<title>Enceinte climatique"), std::string::npos);
  for (const char* raw : {"/www/pch.html", "/WWW/Pch.html"}) {
    auto reply = HttpGet(site_->Port(), raw);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 403) << raw;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, WebgateSiteTest, testing::Values(Mode::kCgi, Mode::kFastCgi),
                         [](const testing::TestParamInfo<Mode>& m) {
                           return m.param == Mode::kCgi ? "Cgi" : "FastCgi";
                         });

TEST(WebgateDirectTest, HeaderAloneForOtherRequestsAndMissingTemplates) {
  chanmgr_testing::PrivateInstance instance;
  ASSERT_TRUE(instance.Ready());
  plat::testing::TempDir dir;
  std::filesystem::create_directories(dir / "web/www");
  std::ofstream(dir / "web/www/settings.html") << "v=%%T%%";
  Numeric("T", 2.5f);
  const std::string header = "Content-Type: text/html\n\n";
  for (auto args : {std::vector<std::string>{"/x/index.html"}, std::vector<std::string>{},
                    std::vector<std::string>{"/x/data.qrl"}}) {
    CgiRun r = RunWebgateCgi(dir / "web", args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, header);
  }
  CgiRun r = RunWebgateCgi(dir / "web", {"/x/SetV.qrl"}, "/setv.qrl?T=7");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, header + "v=7");
}

// A text variable in a field with a number conversion shows its text.
TEST(WebgateDirectTest, TextVariableShowsItsTextWhateverTheFormat) {
  chanmgr_testing::PrivateInstance instance;
  ASSERT_TRUE(instance.Ready());
  plat::testing::TempDir dir;
  std::filesystem::create_directories(dir / "web/www");
  std::ofstream(dir / "web/www/settings.html") << "[%%.1f:Nom%%|%%s:Nom%%|%%.1f:T%%]";
  Text("Nom", "Essai & \"co\"");
  Numeric("T", 2.25f);
  CgiRun r = RunWebgateCgi(dir / "web", {"/x/settings.qrl"});
  EXPECT_EQ(r.output,
            "Content-Type: text/html\n\n[Essai &amp; &quot;co&quot;|Essai &amp; &quot;co&quot;|2.2]");
}

// What a browser says of a request's origin, as lighttpd passes it (HTTP_SEC_FETCH_*), decides
// whether setv.qrl writes; the page is shown either way.
TEST(WebgateDirectTest, RequestsOfAnotherSitesPageWriteOnlyWhenTheyAreNavigations) {
  chanmgr_testing::PrivateInstance instance;
  ASSERT_TRUE(instance.Ready());
  plat::testing::TempDir dir;
  std::filesystem::create_directories(dir / "web/www");
  std::ofstream(dir / "web/www/settings.html") << "c=%%Consigne%%";
  Numeric("Consigne", 20);
  struct Case {
    const char* what;
    std::vector<std::string> env;
    bool written;
  };
  auto fetch = [](const char* site, const char* mode, const char* dest) {
    return std::vector<std::string>{
        std::string("HTTP_SEC_FETCH_SITE=") + site, std::string("HTTP_SEC_FETCH_MODE=") + mode,
        std::string("HTTP_SEC_FETCH_DEST=") + dest, "HTTP_REFERER=http://forum.example:8080/thread?id=3"};
  };
  const Case cases[] = {
      {"no headers", {}, true},
      {"same origin form", fetch("same-origin", "navigate", "document"), true},
      {"link from another site", fetch("cross-site", "navigate", "document"), true},
      {"cross-site image", fetch("cross-site", "no-cors", "image"), false},
      {"cross-site script", fetch("cross-site", "no-cors", "script"), false},
      {"cross-site fetch", fetch("cross-site", "cors", "empty"), false},
      {"same-site image", fetch("same-site", "no-cors", "image"), false},
      {"cross-site frame", fetch("cross-site", "navigate", "iframe"), false},
  };
  float next = 30;
  for (const Case& c : cases) {
    float before = Value("Consigne");
    std::string v = std::to_string(static_cast<int>(++next));
    CgiRun r = RunWebgateCgi(dir / "web", {"/x/setv.qrl"}, "/setv.qrl?Consigne=" + v + "&Absent=1", c.env);
    EXPECT_EQ(r.exitCode, 0) << c.what;
    EXPECT_FLOAT_EQ(Value("Consigne"), c.written ? next : before) << c.what;
    std::string shown = c.written ? v : std::to_string(static_cast<int>(before));
    std::string page = "Content-Type: text/html\n\nc=" + shown;
    // Refused or not, the page as it is; a refusal adds one line on stderr (the server's error
    // log) naming the variables and the origin.
    EXPECT_EQ(r.output, page) << c.what;
    EXPECT_EQ(r.errors.find("origin http://forum.example:8080): Consigne, Absent") != std::string::npos,
              !c.written)
        << c.what << ": " << r.errors;
  }
  // The journal keeps the refusals.
  std::string journal = plat::testing::ReadBytes(GetJournalPath());
  EXPECT_NE(journal.find("Sec-Fetch-Site cross-site, mode no-cors, dest image"), std::string::npos)
      << journal;
}

}  // namespace
