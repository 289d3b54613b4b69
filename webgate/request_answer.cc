#include "webgate/request_answer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "webgate/chanmgr_variables.h"
#include "webgate/data_answers.h"
#include "webgate/html_text.h"
#include "webgate/page_choice.h"
#include "webgate/query_string.h"
#include "webgate/template_fill.h"
#include "webgate/write_guard.h"

namespace webgate {
namespace {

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

// Writes the query's variables, unless the browser says another site's page sent the request in
// the background: then nothing is written and the journal (and the server's error log) says so.
void ApplyQueryUnlessForeign(const RequestVariable& variable) {
  auto text = [&](const char* name) {
    const char* v = variable(name);
    return std::string(v ? v : "");
  };
  const char* uri = variable("REQUEST_URI");
  FetchMetadata fetch{text("HTTP_SEC_FETCH_SITE"), text("HTTP_SEC_FETCH_MODE"), text("HTTP_SEC_FETCH_DEST")};
  if (MayWrite(fetch)) {
    ApplyQueryWrites(uri);
    return;
  }
  std::vector<std::string> names;
  for (const QueryWrite& w : ParseQueryWrites(uri ? uri : "")) names.push_back(w.name);
  if (names.empty()) return;
  std::string origin = RequestOrigin(text("HTTP_ORIGIN"), text("HTTP_REFERER"));
  AddJournal(1, RefusalText(fetch, origin, names).c_str(), true);
}

}  // namespace

std::string AnswerRequest(std::string_view request, const RequestVariable& variable) {
  RequestPlan plan = PlanRequest(request);
  if (!plan.dataPage && plan.templateName.empty()) {
    if (auto answer = AnswerDataRequest(request, variable("REQUEST_URI"))) return *answer;
  }
  std::string templateName = plan.dataPage ? DataTemplate(MarkerNames()) : plan.templateName;
  std::string problem;
  if (plan.applyQuery || !templateName.empty()) {
    // Without the table every field is blank: the server's error log and the page say why.
    problem = GetTableProblem();
    if (!problem.empty()) {
      problem = "Webgate cannot read the variable table: " + problem;
      std::fprintf(stderr, "%s\n", problem.c_str());
    }
  }
  if (plan.applyQuery) ApplyQueryUnlessForeign(variable);

  std::string page = "Content-Type: text/html\n\n";
  if (!templateName.empty()) {
    if (std::optional<std::string> text = ReadTemplate(templateName)) {
      ChanmgrVariables vars;
      std::string filled = FillTemplate(*text, vars);
      page += problem.empty() ? filled : WithNotice(filled, problem);
    }
  }
  return page;
}

}  // namespace webgate
