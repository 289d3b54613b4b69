// The machine-read answers of Webgate through a real lighttpd: metrics.qrl checked by promtool
// and scraped by a real Prometheus, values.qrl read as a live page reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/temp_dir.h"
#include "webgate/testing/web_site.h"

namespace {

using plat::testing::ChildProcess;
using webgate_testing::FindProgram;
using webgate_testing::HttpGet;
using webgate_testing::WebSite;

int Make(const char* name, int type, float value) {
  int i = CreateV(name, type, false);
  SetV(i, &value, true, 0, 0);
  return i;
}

// A supervision PC: its own variables and the mirrors of two equipment, names that need
// escaping included.
void MakeSupervisionTable() {
  Make("Tcuve", kTypeNumeric, 21.5f);
  Make("0001.Humid_V", kTypeNumeric, 47.25f);
  Make("0001.Marche_Arret", kTypeOnOff, 1);
  Make("0002.TpsTot_Ecoul\xE9", kTypeNumeric, 3725);
  Make("0002.Sonde \"A\\B\"", kTypeNumeric, -40);
  SetErrorV(Make("0002.Humid_V", kTypeNumeric, 3), kInError);
  int t = CreateV("0001.Nom_Essai", kTypeText, false);
  SetV(t, "Cycle <b>\"1\"</b> caf\xE9", true, 0, 0);
}

class SiteAnswersTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready()) << "chanmgrd did not start";
    MakeSupervisionTable();
    site_ = std::make_unique<WebSite>(webgate_testing::SiteOptions{.folder = dir_ / "site"});
    ASSERT_TRUE(site_->Ready()) << site_->Diagnostics();
  }

  webgate_testing::HttpReply Get(const std::string& target) {
    auto reply = HttpGet(site_->Port(), target);
    EXPECT_TRUE(reply.has_value()) << target;
    return reply.value_or(webgate_testing::HttpReply{});
  }

  // Runs the command line under a shell (for its redirections); its exit code.
  int Shell(const std::string& command, const std::string& log) {
    ChildProcess p({"/bin/sh", "-c", command}, {.outputFile = log, .ownGroup = true});
    return p.Wait(60000);
  }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::unique_ptr<WebSite> site_;
};

TEST_F(SiteAnswersTest, MetricsAreThePrometheusTextFormatAndPromtoolAcceptsThem) {
  webgate_testing::HttpReply r = Get("/metrics.qrl");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.headers.find("Content-Type: text/plain; version=0.0.4"), std::string::npos) << r.headers;
  EXPECT_NE(r.body.find("# TYPE quorrel_value gauge\n"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("quorrel_value{name=\"Humid_V\",equipment=\"0001\",pc=\""), std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("quorrel_value{name=\"TpsTot_Ecoul\xC3\xA9\",equipment=\"0002\""), std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("{name=\"Sonde \\\"A\\\\B\\\"\",equipment=\"0002\""), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("quorrel_error{name=\"Humid_V\",equipment=\"0002\",pc="), std::string::npos);
  EXPECT_EQ(r.body.find("Nom_Essai"), std::string::npos) << "texts are not values";

  std::string promtool = FindProgram({"promtool"});
  ASSERT_FALSE(promtool.empty()) << "promtool not on PATH (Debian package prometheus)";
  std::ofstream(dir_ / "metrics.txt", std::ios::binary) << r.body;
  std::string log = dir_ / "promtool.log";
  EXPECT_EQ(Shell(promtool + " check metrics < " + (dir_ / "metrics.txt"), log), 0)
      << plat::testing::ReadBytes(log);
}

TEST_F(SiteAnswersTest, ValuesAreJsonWithTheirValidity) {
  webgate_testing::HttpReply r =
      Get("/values.qrl?names=0001.Humid_V,0002.Humid_V,0001.Nom_Essai,Absent,0002.TpsTot_Ecoul%C3%A9");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.headers.find("Content-Type: application/json"), std::string::npos) << r.headers;
  EXPECT_NE(r.body.find("{\"name\":\"0001.Humid_V\",\"type\":2,\"valid\":true,\"value\":47.25}"),
            std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("{\"name\":\"0002.Humid_V\",\"type\":2,\"valid\":false,\"value\":3}"),
            std::string::npos);
  EXPECT_NE(r.body.find("\"text\":\"Cycle \\u003cb\\u003e\\u00221\\u0022\\u003c/b\\u003e caf\xC3\xA9\""),
            std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("{\"name\":\"Absent\",\"exists\":false}"), std::string::npos);
  EXPECT_NE(r.body.find("\"name\":\"0002.TpsTot_Ecoul\xC3\xA9\",\"type\":2,\"valid\":true,\"value\":3725"),
            std::string::npos)
      << r.body;
}

TEST_F(SiteAnswersTest, OverviewListsEachEquipmentWithItsMirrors) {
  std::ofstream(dir_ / "site/links.ini") << "[Links]\n0001=http://127.0.0.2:8081/data.qrl\n";
  webgate_testing::HttpReply r = Get("/overview.qrl");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<a href=\"http://127.0.0.2:8081/data.qrl\">0001</a>"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("<a href=\"\">0002</a>"), std::string::npos);
  EXPECT_NE(r.body.find("id=\"0001-Humid_V\">47.2 % HR<"), std::string::npos);
  EXPECT_NE(r.body.find("id=\"0002-Humid_V\">- % HR<"), std::string::npos);
  EXPECT_NE(r.body.find("Cycle &lt;b&gt;&quot;1&quot;&lt;/b&gt; caf&#233;"), std::string::npos);
}

// A real Prometheus scrapes metrics.qrl through lighttpd and answers a mirror's value through
// its query API.
TEST_F(SiteAnswersTest, PrometheusScrapesAMirroredValue) {
  std::string prometheus = FindProgram({"prometheus"});
  ASSERT_FALSE(prometheus.empty()) << "prometheus not on PATH (Debian package prometheus)";
  int port = webgate_testing::FreePort();
  std::ofstream(dir_ / "prometheus.yml")
      << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
         "scrape_configs:\n  - job_name: quorrel\n    metrics_path: /metrics.qrl\n"
         "    static_configs:\n      - targets: ['127.0.0.1:"
      << site_->Port() << "']\n";
  std::string log = dir_ / "prometheus.log";
  ChildProcess server(
      {prometheus, "--config.file=" + (dir_ / "prometheus.yml"), "--storage.tsdb.path=" + (dir_ / "tsdb"),
       "--web.listen-address=127.0.0.1:" + std::to_string(port)},
      {.outputFile = log, .ownGroup = true});
  const std::string query =
      "/api/v1/query?query=quorrel_value%7Bequipment%3D%220001%22%2Cname%3D%22Humid_V%22%7D";
  std::string last;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (server.Wait(0) == -1 && std::chrono::steady_clock::now() < deadline) {
    if (auto r = HttpGet(port, query)) {
      last = r->body;
      if (last.find("\"47.25\"") != std::string::npos) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_NE(last.find("\"name\":\"Humid_V\""), std::string::npos) << last;
  EXPECT_NE(last.find("\"47.25\""), std::string::npos) << last << "\n" << plat::testing::ReadBytes(log);
  server.Stop(10000);
}

}  // namespace
