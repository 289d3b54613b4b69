// Webgate's FastCGI mode: spoken to directly as lighttpd's mod_fastcgi speaks to it, and served
// by a real lighttpd. One process answers request after request, each exactly as a CGI run.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"
#include "tests/webgate/table_values.h"
#include "webgate/testing/cgi_run.h"
#include "webgate/testing/fastcgi_client.h"
#include "webgate/testing/web_site.h"

namespace {

using webgate::fcgi::NameValues;
using webgate_testing::FastCgiClient;
using webgate_testing::FastCgiReply;
using webgate_testing::FastCgiResponder;
using webgate_tests::Numeric;
using webgate_tests::Text;
using webgate_tests::Value;

const char kNoManager[] = "no variable manager runs";

// A web folder with small templates, its marker beside it.
std::string MakeFolder(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "web/www");
  std::ofstream(dir / "web/www/settings.html") << "c=%%Consigne%% t=%%.1f:Tcuve%% n=%%Nom_Essai%%";
  std::ofstream(dir / "web/www/pch.html") << "<p>T=%%.2f:Tcuve%% %%PWRSTATE%%</p>";
  std::ofstream(dir / "Pch200.id");
  return dir / "web";
}

void MakeTable(float t) {
  Numeric("Tcuve", t);
  Numeric("Consigne", 20);
  Numeric("Marche_Arret", 1);
  Text("Nom_Essai", "Essai \"n\xB0 3\" & co");
}

// One request: its file (the CGI's argument, FastCGI's SCRIPT_FILENAME), query and headers.
struct Ask {
  const char* what;
  std::string file;  // below the web folder; "" for none
  std::string uri;
  std::vector<std::pair<std::string, std::string>> headers;  // HTTP_* variables
};

FastCgiReply AskFastCgi(const std::string& socket, const std::string& web, const Ask& a, uint16_t id = 1) {
  NameValues params = {{"REQUEST_URI", a.uri}, {"REQUEST_METHOD", "GET"}};
  if (!a.file.empty()) params.emplace_back("SCRIPT_FILENAME", web + "/" + a.file);
  params.insert(params.end(), a.headers.begin(), a.headers.end());
  FastCgiClient c(socket);
  return c.Ask(id, params);
}

webgate_testing::CgiRun AskCgi(const std::string& web, const Ask& a) {
  std::vector<std::string> env;
  for (const auto& [name, value] : a.headers) env.push_back(name + "=" + value);
  std::vector<std::string> args;
  if (!a.file.empty()) args.push_back(web + "/" + a.file);
  return webgate_testing::RunWebgateCgi(web, args, a.uri, env);
}

const std::vector<Ask> kAsks = {
    {"data page", "data.qrl", "/data.qrl", {}},
    {"settings in capitals", "SETTINGS.QRL", "/SETTINGS.QRL", {}},
    {"setv", "setv.qrl", "/setv.qrl?Consigne=31&foo&Tcuve=5", {}},
    {"setv from another site's image",
     "setv.qrl",
     "/setv.qrl?Consigne=77",
     {{"HTTP_SEC_FETCH_SITE", "cross-site"},
      {"HTTP_SEC_FETCH_MODE", "no-cors"},
      {"HTTP_SEC_FETCH_DEST", "image"},
      {"HTTP_REFERER", "http://forum.example/x"}}},
    {"metrics", "metrics.qrl", "/metrics.qrl", {}},
    {"overview without its template", "overview.qrl", "/overview.qrl", {}},
    {"another file", "index.html", "/index.html", {}},
    {"no file", "", "/", {}},
};

// Every request answered with the CGI's bytes, with the manager and without it, all by one
// process.
TEST(WebgateFastCgiTest, AnswersAreTheCgisByteForByte) {
  std::optional<chanmgr_testing::PrivateInstance> instance(std::in_place);
  ASSERT_TRUE(instance->Ready());
  plat::testing::TempDir dir;
  std::string web = MakeFolder(dir.path());
  MakeTable(21.456f);
  FastCgiResponder responder(dir.path());
  ASSERT_TRUE(responder.Started());
  int pid = responder.Pid();
  for (bool manager : {true, false}) {
    if (!manager) instance.reset();
    for (const Ask& a : kAsks) {
      webgate_testing::CgiRun cgi = AskCgi(web, a);
      ASSERT_EQ(cgi.exitCode, 0) << a.what;
      FastCgiReply f = AskFastCgi(responder.SocketPath(), web, a);
      EXPECT_TRUE(f.ended) << a.what << "\n" << responder.Log();
      EXPECT_EQ(f.protocolStatus, webgate::fcgi::kRequestComplete) << a.what;
      EXPECT_EQ(f.appStatus, 0u) << a.what;
      EXPECT_EQ(f.output, cgi.output) << a.what << (manager ? " with" : " without") << " manager";
    }
  }
  EXPECT_NE(AskCgi(web, kAsks[0]).output.find(kNoManager), std::string::npos);
  EXPECT_FLOAT_EQ(Value("Consigne"), -1);  // no table here either
  EXPECT_EQ(responder.Pid(), pid);
  EXPECT_EQ(responder.Process().Wait(0), -1) << responder.Log();
  // The refusals went to its standard error, as the CGI's do.
  EXPECT_NE(responder.Log().find("origin http://forum.example): Consigne"), std::string::npos)
      << responder.Log();
}

TEST(WebgateFastCgiTest, KeptConnectionServesRequestAfterRequestAndRefusesASecondAtOnce) {
  chanmgr_testing::PrivateInstance instance;
  ASSERT_TRUE(instance.Ready());
  plat::testing::TempDir dir;
  std::string web = MakeFolder(dir.path());
  MakeTable(21.456f);
  FastCgiResponder responder(dir.path());
  FastCgiClient c(responder.SocketPath());
  ASSERT_TRUE(c.Connected());
  for (uint16_t id : {1, 2, 1}) {
    FastCgiReply r = c.Ask(id, {{"SCRIPT_FILENAME", web + "/data.qrl"}}, true);
    EXPECT_TRUE(r.ended) << id;
    EXPECT_EQ(r.output, "Content-Type: text/html\n\n<p>T=21.46 ON</p>") << id;
  }
  // A second request while one is under way: refused, the first one still answered.
  std::string first = webgate_testing::RequestRecords(3, {{"SCRIPT_FILENAME", web + "/data.qrl"}}, {}, true);
  ASSERT_TRUE(c.Send(first.substr(0, 8 + 8) + webgate_testing::RequestRecords(4, {}, {}, true).substr(0, 16) +
                     first.substr(16)));
  FastCgiReply refused = c.ReadReply(4);
  EXPECT_EQ(refused.protocolStatus, webgate::fcgi::kCantMpxConn);
  FastCgiReply answered = c.ReadReply(3);
  EXPECT_EQ(answered.output, "Content-Type: text/html\n\n<p>T=21.46 ON</p>");
  // Without FCGI_KEEP_CONN the responder closes the connection after the answer.
  EXPECT_TRUE(c.Ask(5, {{"SCRIPT_FILENAME", web + "/data.qrl"}}).ended);
  EXPECT_TRUE(c.ClosedByResponder());
}

// Requests that the web server gives up, connections that break, and a body beyond the limit:
// each costs the process nothing, and the next request is answered as ever.
TEST(WebgateFastCgiTest, AbortedAndBrokenRequestsLeaveTheProcessServing) {
  chanmgr_testing::PrivateInstance instance;
  ASSERT_TRUE(instance.Ready());
  plat::testing::TempDir dir;
  std::string web = MakeFolder(dir.path());
  MakeTable(21.456f);
  FastCgiResponder responder(dir.path());
  std::string whole = webgate_testing::RequestRecords(
      1, {{"SCRIPT_FILENAME", web + "/setv.qrl"}, {"REQUEST_URI", "/setv.qrl?Consigne=55"}});
  {
    // Aborted while its params arrive: answered as ended, nothing written.
    FastCgiClient c(responder.SocketPath());
    std::string abort;
    webgate::fcgi::AppendRecord(&abort, webgate::fcgi::kAbortRequest, 1, {});
    // BEGIN_REQUEST and the first PARAMS record, without the stream's end.
    ASSERT_TRUE(c.Send(whole.substr(0, whole.size() - 16) + abort));
    FastCgiReply r = c.ReadReply(1);
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(r.output.empty());
    EXPECT_TRUE(c.ClosedByResponder());
  }
  {
    FastCgiClient c(responder.SocketPath());  // gone in the middle of a record
    ASSERT_TRUE(c.Send(whole.substr(0, 30)));
  }
  {
    FastCgiClient c(responder.SocketPath());  // gone without reading the answer
    ASSERT_TRUE(c.Send(webgate_testing::RequestRecords(1, {{"SCRIPT_FILENAME", web + "/data.qrl"}})));
  }
  {
    // Refused beyond 1 MiB; the rest is read and thrown away.
    FastCgiClient c(responder.SocketPath());
    ASSERT_TRUE(c.Send(webgate_testing::RequestRecords(
        1, {{"SCRIPT_FILENAME", web + "/setv.qrl"}, {"REQUEST_URI", "/setv.qrl?Consigne=56"}},
        std::string(2 << 20, 'b'))));
    FastCgiReply r = c.ReadReply(1);
    EXPECT_EQ(r.output.rfind("Status: 413 ", 0), 0u) << r.output;
  }
  EXPECT_FLOAT_EQ(Value("Consigne"), 20);
  FastCgiClient c(responder.SocketPath());
  FastCgiReply r = c.Ask(1, {{"SCRIPT_FILENAME", web + "/data.qrl"}});
  EXPECT_EQ(r.output, "Content-Type: text/html\n\n<p>T=21.46 ON</p>") << responder.Log();
  EXPECT_EQ(responder.Process().Wait(0), -1);
}

TEST(WebgateFastCgiTest, InsistingOnFastCgiWithoutASocketFailsWithItsExitCode) {
  plat::testing::TempDir dir;
  webgate_testing::CgiRun r = webgate_testing::RunWebgateCgi(dir.path(), {"--fastcgi"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.errors.find("listening socket"), std::string::npos) << r.errors;
  r = webgate_testing::RunWebgateCgi(dir.path(), {"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("FastCGI"), std::string::npos);
}

// ---- Through lighttpd ----

// The Webgate processes that lighttpd started.
std::set<int> WebgateProcesses(int serverPid) {
  std::set<int> pids;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string pid, comm, state;
    int ppid = 0;
    if (stat >> pid >> comm >> state >> ppid && comm == "(Webgate)" && ppid == serverPid) {
      pids.insert(std::atoi(pid.c_str()));
    }
  }
  return pids;
}

// A connection to lighttpd on loopback, reads giving up after a minute.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval limit{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// One HTTP/1.1 answer read from a kept connection: its body, by its Content-Length.
std::optional<std::string> ReadAnswer(int fd, std::string* pending) {
  char buffer[16384];
  for (;;) {
    size_t end = pending->find("\r\n\r\n");
    if (end != std::string::npos) {
      size_t at = pending->find("Content-Length: ");
      if (pending->compare(0, 12, "HTTP/1.1 200") != 0 || at == std::string::npos || at > end)
        return std::nullopt;
      size_t length = std::strtoul(pending->c_str() + at + 16, nullptr, 10);
      while (pending->size() < end + 4 + length) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        pending->append(buffer, static_cast<size_t>(n));
      }
      std::string body = pending->substr(end + 4, length);
      pending->erase(0, end + 4 + length);
      return body;
    }
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    pending->append(buffer, static_cast<size_t>(n));
  }
}

class FastCgiSiteTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_->Ready());
    MakeTable(21.456f);
    web_ = MakeFolder(dir_ / "templates");
    site_.emplace(webgate_testing::SiteOptions{.folder = dir_ / "site",
                                               .marker = "Pch200.id",
                                               .templates = web_ + "/www",
                                               .fastcgi = true,
                                               .procs = 2});
    ASSERT_TRUE(site_->Ready()) << site_->Diagnostics();
    // lighttpd starts its processes at once; each is there before the first request.
    ASSERT_TRUE(plat::testing::WaitUntil([&] { return WebgateProcesses(site_->ServerPid()).size() == 2; }))
        << site_->ServerLog();
    processes_ = WebgateProcesses(site_->ServerPid());
  }

  std::string Page() {
    auto r = webgate_testing::HttpGet(site_->Port(), "/data.qrl");
    return r && r->status == 200 ? r->body : "status " + std::to_string(r ? r->status : 0);
  }

  std::optional<chanmgr_testing::PrivateInstance> instance_{std::in_place};
  plat::testing::TempDir dir_;
  std::string web_;
  std::optional<webgate_testing::WebSite> site_;
  std::set<int> processes_;
};

const char kPage[] = "<p>T=21.46 ON</p>";

TEST_F(FastCgiSiteTest, ManyRequestsAreAnsweredByTheSameProcesses) {
  std::atomic<int> right{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&] {
      for (int i = 0; i < 25; ++i) right += Page() == kPage;
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(right, 100);
  EXPECT_EQ(WebgateProcesses(site_->ServerPid()), processes_) << site_->ServerLog();
}

TEST_F(FastCgiSiteTest, KeptHttpConnectionGetsPageAfterPage) {
  int fd = Connect(site_->Port());
  ASSERT_GE(fd, 0);
  std::string pending;
  for (const char* target : {"/data.qrl", "/settings.qrl", "/data.qrl"}) {
    ASSERT_TRUE(SendAll(fd, std::string("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::optional<std::string> body = ReadAnswer(fd, &pending);
    ASSERT_TRUE(body.has_value()) << target << ": " << pending;
    EXPECT_EQ(*body, std::string(target) == "/data.qrl"
                         ? kPage
                         : "c=20 t=21.5 n=Essai &quot;n&#176; 3&quot; &amp; co");
  }
  close(fd);
  EXPECT_EQ(WebgateProcesses(site_->ServerPid()), processes_);
}

TEST_F(FastCgiSiteTest, ClientsThatGoAwayMidRequestCostNothing) {
  for (int i = 0; i < 5; ++i) {
    for (const std::string& partial :
         {std::string("GET /setv.qrl?Consigne=66 HTTP/1.1\r\nHost: 127"),
          std::string("GET /data.qrl HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
          std::string(
              "POST /setv.qrl?Consigne=67 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\n") +
              std::string(4000, 'b')}) {
      int fd = Connect(site_->Port());
      ASSERT_GE(fd, 0);
      SendAll(fd, partial);
      close(fd);
    }
  }
  EXPECT_EQ(Page(), kPage);
  EXPECT_FLOAT_EQ(Value("Consigne"), 20);
  EXPECT_EQ(WebgateProcesses(site_->ServerPid()), processes_) << site_->ServerLog();
}

// The manager ends and another starts while the processes live: no page shows the old table's
// values; without a manager the page says so, as the CGI's does, and with the new one it shows
// the new values, still from the same processes.
TEST_F(FastCgiSiteTest, ManagerRestartUnderLiveProcessesServesTheNewTable) {
  ASSERT_EQ(Page(), kPage);
  instance_.reset();
  for (int i = 0; i < 4; ++i) {
    std::string page = Page();
    EXPECT_NE(page.find(kNoManager), std::string::npos) << page;
    EXPECT_EQ(page.find("21.46"), std::string::npos) << page;
  }
  instance_.emplace();
  ASSERT_TRUE(instance_->Ready());
  MakeTable(99);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Page(), "<p>T=99.00 ON</p>");
  EXPECT_EQ(WebgateProcesses(site_->ServerPid()), processes_) << site_->ServerLog();
}

}  // namespace
