#include "webgate/data_answers.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/profile.h"
#include "webgate/chanmgr_variables.h"
#include "webgate/metrics_text.h"
#include "webgate/overview_page.h"
#include "webgate/values_json.h"

namespace webgate {
namespace {

// Machine-read answers are never cached: each read must be the value now.
constexpr char kNoStore[] = "Cache-Control: no-store\n";

bool Names(std::string_view argument, std::string_view request) {
  std::string lower(argument);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower.find(request) != std::string::npos;
}

VariableReading Read(int index) {
  VariableReading v;
  v.name = GetNameV(index);
  v.type = GetTypeV(index);
  if (v.type == kTypeText) {
    char text[kMaxTextLength + 1] = {};
    v.result = GetV(index, text, sizeof text);
    v.text = text;
  } else if (v.type >= 1) {
    v.result = GetV(index, &v.number, 0);
  }
  return v;
}

std::vector<VariableReading> ReadTable() {
  std::vector<VariableReading> vars;
  for (int i = 0, n = GetMAXVAR(); i < n; ++i) {
    if (GetTypeV(i) > 0) vars.push_back(Read(i));
  }
  return vars;
}

std::string Values(const char* requestUri) {
  std::vector<std::string> names = RequestedNames(requestUri ? requestUri : "");
  std::vector<VariableReading> vars;
  for (const std::string& name : names) {
    int index = name.empty() ? -1 : SearchV(name.c_str());
    vars.push_back(index >= 0 ? Read(index) : VariableReading{});
  }
  double now = std::chrono::duration<double>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
  return std::string("Content-Type: application/json\n") + kNoStore + "\n" +
         ValuesJson(names, vars, now);
}

std::string Metrics() {
  return std::string("Content-Type: text/plain; version=0.0.4\n") + kNoStore +
         "\n" + MetricsText(ReadTable(), plat::GetComputerName());
}

std::string Overview() {
  std::string page = "Content-Type: text/html\n\n";
  std::ifstream in(plat::NativePath("www\\overview.html"), std::ios::binary);
  if (!in) return page;
  std::string tmpl((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  for (const VariableReading& v : ReadTable()) names.push_back(v.name);
  std::vector<EquipmentEntry> equipment;
  for (const std::string& prefix : MirrorPrefixes(names)) {
    equipment.push_back({prefix, plat::GetProfileString("..\\links.ini", "Links", prefix, "")});
  }
  ChanmgrVariables vars;
  return page + FillOverview(tmpl, equipment, vars);
}

}  // namespace

std::optional<std::string> AnswerDataRequest(std::string_view argument, const char* requestUri) {
  if (Names(argument, "values.qrl")) return Values(requestUri);
  if (Names(argument, "metrics.qrl")) return Metrics();
  if (Names(argument, "overview.qrl")) return Overview();
  return std::nullopt;
}

}  // namespace webgate
