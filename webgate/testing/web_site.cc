#include "webgate/testing/web_site.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace webgate_testing {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A connection to the port on loopback whose reads and writes give up after a minute, so that
// a server that hangs fails the test instead of holding it.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval limit{60, 0};
  if (fd >= 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

namespace {

// Runs argv to its end (at most timeoutMs); its output goes to logFile. true on exit code 0.
bool RunToEnd(const std::vector<std::string>& argv, const std::string& logFile, int timeoutMs) {
  plat::testing::ChildProcess p(argv, {.outputFile = logFile, .ownGroup = true});
  return p.Wait(timeoutMs) == 0;
}

}  // namespace

std::string FindProgram(const std::vector<std::string>& names) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/usr/bin";
  for (const std::string& name : names) {
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
      std::string candidate = dir + "/" + name;
      if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

WebSite::WebSite(const SiteOptions& options) : folder_(options.folder) {
  std::string lighttpd = FindProgram({"lighttpd"});
  if (lighttpd.empty()) {
    diagnostics_ = "lighttpd not found";
    return;
  }
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
    int port = FreePort();
    if (!Generate(options, port)) return;
    std::string log = folder_ + "/log/lighttpd.out";
    server_.reset();
    server_.emplace(std::vector<std::string>{lighttpd, "-D", "-f", folder_ + "/lighttpd.conf"},
                    plat::testing::ChildProcess::Options{.outputFile = log, .ownGroup = true});
    // A generous deadline: on a loaded machine the start can take seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server_->Wait(0) == -1 && std::chrono::steady_clock::now() < deadline) {
      if (int fd = Connect(port); fd >= 0) {
        close(fd);
        port_ = port;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (port_ == 0) {
      server_->Stop();
      diagnostics_ = ServerLog();
    }
  }
}

WebSite::~WebSite() {
  if (server_) server_->Stop();
}

std::string WebSite::ServerLog() const {
  return ReadFile(folder_ + "/log/lighttpd.out") + ReadFile(folder_ + "/log/error.log");
}

bool WebSite::Generate(const SiteOptions& o, int port) {
  std::vector<std::string> argv = {
      "/bin/bash", std::string(QR_SOURCE_DIR) + "/webgate/lighttpd_site.sh",
      "--site",    folder_,
      "--port",    std::to_string(port),
      "--webgate", o.webgate.empty() ? std::string(QR_BIN_DIR) + "/Webgate" : o.webgate};
  if (!o.marker.empty()) argv.insert(argv.end(), {"--marker", o.marker});
  if (!o.templates.empty()) argv.insert(argv.end(), {"--www", o.templates});
  if (!o.user.empty()) argv.insert(argv.end(), {"--user", o.user});
  if (!o.group.empty()) argv.insert(argv.end(), {"--group", o.group});
  if (o.fastcgi) argv.push_back("--fastcgi");
  if (o.procs > 0) argv.insert(argv.end(), {"--procs", std::to_string(o.procs)});
  std::string log = folder_ + ".generate.log";
  if (RunToEnd(argv, log, 10000)) return true;
  diagnostics_ = "lighttpd_site.sh failed: " + ReadFile(log);
  return false;
}

std::string WebSite::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::optional<HttpReply> HttpGet(int port, const std::string& target) {
  int fd = Connect(port);
  if (fd < 0) return std::nullopt;
  std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  bool sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  std::string reply;
  char buf[16384];
  for (ssize_t n; sent && (n = recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
  close(fd);
  size_t split = reply.find("\r\n\r\n");
  if (!sent || split == std::string::npos || reply.compare(0, 5, "HTTP/") != 0) return std::nullopt;
  HttpReply r;
  r.headers = reply.substr(0, split);
  r.body = reply.substr(split + 4);
  size_t space = r.headers.find(' ');
  r.status = space == std::string::npos ? 0 : std::atoi(r.headers.c_str() + space + 1);
  return r;
}

Browser::Browser(std::string profileDir)
    : chromium_(FindProgram({"chromium", "chromium-browser", "google-chrome"})),
      profile_(std::move(profileDir)) {}

std::optional<std::string> Browser::Run(std::vector<std::string> args, const std::string& url) {
  if (chromium_.empty()) return std::nullopt;
  std::vector<std::string> argv = {chromium_,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile_};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.insert(argv.end(), extra_.begin(), extra_.end());
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(url);
  std::string out = profile_ + ".run" + std::to_string(++runs_) + ".out";
  if (!RunToEnd(argv, out, 60000)) return std::nullopt;
  return ReadFile(out);
}

std::optional<std::string> Browser::DumpDom(const std::string& url) {
  std::optional<std::string> out = Run({"--dump-dom"}, url);
  if (!out) return out;
  // The output also holds Chromium's own log lines; the DOM starts at its first tag.
  size_t start = out->find("<html");
  size_t end = out->rfind("</html>");
  if (start == std::string::npos || end == std::string::npos) return std::nullopt;
  return out->substr(start, end + 7 - start);
}

bool Browser::Screenshot(const std::string& url, const std::string& pngPath, int width, int height) {
  std::optional<std::string> out =
      Run({"--screenshot=" + pngPath, "--window-size=" + std::to_string(width) + "," + std::to_string(height),
           "--hide-scrollbars"},
          url);
  return out && ReadFile(pngPath).compare(0, 4, "\x89PNG") == 0;
}

}  // namespace webgate_testing
