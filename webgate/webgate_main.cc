// Webgate: the CGI program that shows the instance's variables in web pages. The web server runs
// it once per request, in the folder of the request file, with that file's path as first
// argument; the page goes to standard output.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "chanmgr/chanmgr.h"
#include "webgate/chanmgr_variables.h"
#include "webgate/data_answers.h"
#include "webgate/html_text.h"
#include "webgate/page_choice.h"
#include "webgate/query_string.h"
#include "webgate/template_fill.h"
#include "webgate/write_guard.h"

namespace {

constexpr char kHelp[] =
    "Usage: Webgate REQUEST-FILE\n"
    "A CGI program run by the web server for the requests data.qrl (the equipment's data page),\n"
    "settings.qrl (its settings page) and setv.qrl (writes the variables of the query string in\n"
    "REQUEST_URI, then shows the settings page; a request that the browser marks as sent by\n"
    "another site's page other than by following a link (Sec-Fetch-Site/-Mode/-Dest) writes\n"
    "nothing and is journalled). Pages are the templates www/<name>.html below the\n"
    "working folder; the data page's template follows the marker file ../<kind>.id. Writes the\n"
    "HTTP header and the page on standard output.\n"
    "Also values.qrl?names=A,B (JSON), metrics.qrl (Prometheus text) and overview.qrl (the\n"
    "supervision PC's equipment list, www/overview.html, links from ../links.ini [Links]).\n";

// The marker files of the parent folder, in name order without case as Windows lists them.
std::vector<std::string> MarkerNames() {
  std::vector<std::string> names;
  for (const plat::FileInfo& f : plat::FindFiles("..\\*.id")) {
    if (!f.IsDirectory()) names.push_back(f.name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return plat::Cp1252Upper(x) < plat::Cp1252Upper(y);
    });
  });
  return names;
}

std::optional<std::string> ReadTemplate(const std::string& name) {
  std::ifstream in(plat::NativePath("www\\" + name), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Writes the query's variables, unless the browser says another site's page sent the request in
// the background: then nothing is written and the journal (and the server's error log) says so.
void ApplyQueryUnlessForeign() {
  const char* uri = std::getenv("REQUEST_URI");
  webgate::FetchMetadata fetch{Env("HTTP_SEC_FETCH_SITE"), Env("HTTP_SEC_FETCH_MODE"),
                               Env("HTTP_SEC_FETCH_DEST")};
  if (webgate::MayWrite(fetch)) {
    webgate::ApplyQueryWrites(uri);
    return;
  }
  std::vector<std::string> names;
  for (const webgate::QueryWrite& w : webgate::ParseQueryWrites(uri ? uri : "")) {
    names.push_back(w.name);
  }
  if (names.empty()) return;
  std::string origin = webgate::RequestOrigin(Env("HTTP_ORIGIN"), Env("HTTP_REFERER"));
  AddJournal(1, webgate::RefusalText(fetch, origin, names).c_str(), true);
}

}  // namespace

int main(int argc, char** argv) {
  std::string request = argc > 1 ? argv[1] : "";
  if (request == "--help" || request == "-h") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // A request is over in milliseconds: as a module it would leave the manager a sweep each time.
  UseTableWithoutModule();
  webgate::RequestPlan plan = webgate::PlanRequest(request);
  if (!plan.dataPage && plan.templateName.empty()) {
    if (auto answer = webgate::AnswerDataRequest(request, std::getenv("REQUEST_URI"))) {
      std::fwrite(answer->data(), 1, answer->size(), stdout);
      return 0;
    }
  }
  std::string templateName = plan.dataPage ? webgate::DataTemplate(MarkerNames()) : plan.templateName;
  std::string problem;
  if (plan.applyQuery || !templateName.empty()) {
    // Without the table every field is blank: the server's error log and the page say why.
    problem = GetTableProblem();
    if (!problem.empty()) {
      problem = "Webgate cannot read the variable table: " + problem;
      std::fprintf(stderr, "%s\n", problem.c_str());
    }
  }
  if (plan.applyQuery) ApplyQueryUnlessForeign();

  std::string page = "Content-Type: text/html\n\n";
  if (!templateName.empty()) {
    if (std::optional<std::string> text = ReadTemplate(templateName)) {
      webgate::ChanmgrVariables vars;
      std::string filled = webgate::FillTemplate(*text, vars);
      page += problem.empty() ? filled : webgate::WithNotice(filled, problem);
    }
  }
  std::fwrite(page.data(), 1, page.size(), stdout);
  std::fflush(stdout);
  return 0;
}
