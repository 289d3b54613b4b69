#include "webgate/fastcgi_server.h"

#include <cstdio>

#include "chanmgr/chanmgr.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "webgate/fastcgi_records.h"
#include "webgate/request_answer.h"

namespace webgate {
namespace {

// A connection silent this long is dropped, so that a stalled peer cannot hold the process.
constexpr int kIdleMs = 60000;

// Whether the table this process attached has closed since.
class TableWatch {
 public:
  bool Closed() {
    if (GetMAXVAR() > 0) {
      attached_ = true;
      return false;
    }
    return attached_;
  }

 private:
  bool attached_ = false;
};

// A request runs in the folder of its file, as a CGI does; one without a file in the folder the
// process started in, never in the folder the previous request left.
std::string AnswerOne(const fcgi::Request& r, const std::string& startFolder) {
  const char* file = r.Param("SCRIPT_FILENAME");
  std::string request = file ? file : "";
  size_t slash = request.rfind('/');
  std::string folder = slash != std::string::npos ? request.substr(0, slash + 1) : startFolder;
  if (!plat::SetCurrentDirectory(folder)) {
    std::fprintf(stderr, "Webgate: cannot enter the folder of %s\n", request.c_str());
    return "Status: 500 Internal Server Error\nContent-Type: text/plain\n\n500 Internal Server Error\n";
  }
  return AnswerRequest(request, [&r](const char* name) { return r.Param(name); });
}

// Serves the requests of one connection until it ends; true when the table closed after a
// request while the web server keeps the connection for more.
bool ServeConnection(plat::StreamConnection& c, TableWatch& table, const std::string& startFolder) {
  fcgi::Connection fc;
  std::string reply;
  char buffer[16384];
  fcgi::Connection::Event e = fcgi::Connection::Event::kNeedMore;
  for (;;) {
    if (e == fcgi::Connection::Event::kRequestReady) {
      fcgi::Request r = fc.TakeRequest();
      bool keep = fc.Answer(r, AnswerOne(r, startFolder), &reply);
      if (!c.WriteAll(reply.data(), reply.size()) || !keep) return false;
      reply.clear();
      if (table.Closed()) return true;
      e = fc.Feed("", &reply);
      continue;
    }
    if (!reply.empty() && !c.WriteAll(reply.data(), reply.size())) return false;
    reply.clear();
    if (e == fcgi::Connection::Event::kClose) return false;
    long n = c.Read(buffer, sizeof buffer, kIdleMs);
    if (n <= 0) return false;
    e = fc.Feed(std::string_view(buffer, static_cast<size_t>(n)), &reply);
  }
}

}  // namespace

int ServeFastCgi(plat::InheritedListener& listener, const std::vector<std::string>& restartArgs) {
  TableWatch table;
  table.Closed();  // attaches now when a manager runs
  const std::string startFolder = plat::GetCurrentDirectory();
  bool acceptFailed = false;
  for (;;) {
    if (!listener.WaitForConnection()) {
      std::fputs("Webgate: the FastCGI socket failed\n", stderr);
      return 1;
    }
    bool restart = table.Closed();
    if (!restart) {
      plat::StreamConnection c = listener.Accept();
      if (!c.Valid()) {
        // Out of descriptors or memory: the connection stays queued and the wait returns at once,
        // so pause instead of spinning, and say it once until an accept succeeds again.
        if (!acceptFailed) std::fputs("Webgate: cannot accept a FastCGI connection; trying again\n", stderr);
        acceptFailed = true;
        plat::Sleep(100);
        continue;
      }
      acceptFailed = false;
      restart = ServeConnection(c, table, startFolder);
    }
    if (restart) {
      plat::RestartProgram(restartArgs);
      std::fputs("Webgate: cannot start afresh after the variable manager ended\n", stderr);
      return 1;
    }
  }
}

}  // namespace webgate
