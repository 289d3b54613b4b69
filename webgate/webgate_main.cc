// Webgate: the program that shows the instance's variables in web pages, run by the web server
// either once per request (CGI: in the folder of the request file, with that file's path as
// first argument, the page on standard output) or once for many requests (FastCGI: the listening
// socket on standard input).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chanmgr/chanmgr.h"
#include "platform/listen_socket.h"
#include "webgate/fastcgi_server.h"
#include "webgate/request_answer.h"

namespace {

constexpr char kHelp[] =
    "Usage: Webgate REQUEST-FILE       (CGI: one request)\n"
    "       Webgate [--fastcgi]        (FastCGI: the listening socket on standard input)\n"
    "Run by the web server for the requests data.qrl (the equipment's data page),\n"
    "settings.qrl (its settings page) and setv.qrl (writes the variables of the query string in\n"
    "REQUEST_URI, then shows the settings page; a request that the browser marks as sent by\n"
    "another site's page other than by following a link (Sec-Fetch-Site/-Mode/-Dest) writes\n"
    "nothing and is journalled). Pages are the templates www/<name>.html below the request\n"
    "file's folder; the data page's template follows the marker file ../<kind>.id.\n"
    "Also values.qrl?names=A,B (JSON), metrics.qrl (Prometheus text) and overview.qrl (the\n"
    "supervision PC's equipment list, www/overview.html, links from ../links.ini [Links]).\n"
    "\n"
    "CGI: writes the HTTP header and the page on standard output; exit code 0.\n"
    "FastCGI: when standard input is a listening socket (lighttpd's mod_fastcgi with bin-path\n"
    "starts it so), Webgate answers request after request on it, each exactly as the CGI would\n"
    "(the request file is SCRIPT_FILENAME); --fastcgi insists on it. When the variable manager\n"
    "it uses ends, it starts itself afresh (same process id) for the next request. Exit codes:\n"
    "1 the socket failed, 2 --fastcgi without a listening socket on standard input.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  plat::InheritedListener listener = plat::InheritedListener::Adopt(plat::kStandardInput);
  if (first == "--fastcgi" && !listener.Valid()) {
    std::fputs("Webgate: --fastcgi needs a listening socket on standard input\n", stderr);
    return 2;
  }
  // A request is over in milliseconds: as a module it would leave the manager a sweep each time.
  UseTableWithoutModule();
  if (listener.Valid()) return webgate::ServeFastCgi(listener, std::vector<std::string>(argv, argv + argc));
  std::string page = webgate::AnswerRequest(first, [](const char* name) { return std::getenv(name); });
  std::fwrite(page.data(), 1, page.size(), stdout);
  std::fflush(stdout);
  return 0;
}
