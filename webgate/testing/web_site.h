// A web site of Webgate under a real lighttpd on a loopback port, and the clients that tests and
// benchmarks use on it: a plain HTTP/1.0 GET and headless Chromium.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/child_process.h"

namespace webgate_testing {

struct SiteOptions {
  std::string folder;     // a fresh folder for the site
  std::string marker;     // equipment kind marker ("Pch200.id"), or none
  std::string webgate;    // default: Webgate of the build
  std::string templates;  // default: the project's www/
  std::string user;       // the user lighttpd (and Webgate) runs as, when started as root
  std::string group;      // the instance group given to Webgate (QR_GROUP)
  bool fastcgi = false;   // through mod_fastcgi (lighttpd_site.sh --fastcgi) instead of mod_cgi
  int procs = 0;          // with fastcgi, Webgate processes (0: the script's default)
};

// The first executable of these names found on PATH (then /usr/sbin, /usr/bin), or "".
std::string FindProgram(const std::vector<std::string>& names);

class WebSite {
 public:
  // Lays the site out with webgate/lighttpd_site.sh (for this process's instance) and starts
  // lighttpd on a free port of 127.0.0.1, trying other ports if one was taken meanwhile.
  explicit WebSite(const SiteOptions& options);
  ~WebSite();
  WebSite(const WebSite&) = delete;
  WebSite& operator=(const WebSite&) = delete;

  bool Ready() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Url(const std::string& path) const;
  // The document root (the CGI's working folder).
  std::string WebDir() const { return folder_ + "/web"; }
  // What went wrong when the site is not ready: the generator's and lighttpd's output.
  const std::string& Diagnostics() const { return diagnostics_; }
  // lighttpd's process id, and its output with its error log (where a FastCGI Webgate's
  // standard error and lighttpd's own complaints go).
  int ServerPid() const { return server_ ? server_->Pid() : -1; }
  std::string ServerLog() const;

 private:
  bool Generate(const SiteOptions& options, int port);
  std::string folder_;
  std::optional<plat::testing::ChildProcess> server_;
  int port_ = 0;
  std::string diagnostics_;
};

struct HttpReply {
  int status = 0;
  std::string headers;
  std::string body;
};

// A port of 127.0.0.1 the kernel had free a moment ago.
int FreePort();

// GET over HTTP/1.0 to 127.0.0.1:port; nullopt when the server cannot be reached.
std::optional<HttpReply> HttpGet(int port, const std::string& target);

// Headless Chromium with a fresh profile in profileDir (no sandbox when running as root).
class Browser {
 public:
  explicit Browser(std::string profileDir);
  bool Found() const { return !chromium_.empty(); }
  // Arguments added to every later run (e.g. "--virtual-time-budget=6000": the page's scripts
  // run that long of the browser's time before the DOM or the screenshot is taken).
  void SetExtraArgs(std::vector<std::string> args) { extra_ = std::move(args); }
  // The page's DOM after loading, as Chromium serialises it; nullopt on failure or time-out.
  std::optional<std::string> DumpDom(const std::string& url);
  // Writes a PNG of the page; false on failure or time-out.
  bool Screenshot(const std::string& url, const std::string& pngPath, int width = 1100, int height = 720);

 private:
  std::optional<std::string> Run(std::vector<std::string> args, const std::string& url);
  std::string chromium_;
  std::string profile_;
  std::vector<std::string> extra_;
  int runs_ = 0;
};

}  // namespace webgate_testing
