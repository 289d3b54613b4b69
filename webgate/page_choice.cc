#include "webgate/page_choice.h"

namespace webgate {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

RequestPlan PlanRequest(std::string_view firstArgument) {
  std::string arg = Lower(firstArgument);
  RequestPlan plan;
  plan.applyQuery = arg.find("setv.qrl") != std::string::npos;
  plan.dataPage = arg.find("data.qrl") != std::string::npos;
  if (plan.applyQuery || arg.find("settings.qrl") != std::string::npos) {
    plan.dataPage = false;
    plan.templateName = "settings.html";
  }
  return plan;
}

std::string DataTemplate(const std::vector<std::string>& markerNames) {
  if (markerNames.empty()) return "pch.html";
  std::string kind = Lower(markerNames.front());
  if (kind.size() >= 3 && kind.ends_with(".id")) kind.resize(kind.size() - 3);
  if (kind == "pcchoc") return "pcchoc.html";
  if (kind.starts_with("pch")) return "pch.html";
  return "pc.html";
}

}  // namespace webgate
