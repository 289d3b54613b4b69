#include "webgate/overview_page.h"

#include <algorithm>

#include "webgate/html_text.h"
#include "webgate/variable_reading.h"

namespace webgate {
namespace {

constexpr std::string_view kBlockStart = "<!--equipment-->";
constexpr std::string_view kBlockEnd = "<!--/equipment-->";

bool ComputerNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

// The variables of one equipment under the names they have on the equipment's own PC.
class PrefixedVariables : public VariableSource {
 public:
  PrefixedVariables(VariableSource& inner, std::string prefix)
      : inner_(inner), prefix_(std::move(prefix) + ".") {}
  int Search(std::string_view name) override { return inner_.Search(prefix_ + std::string(name)); }
  int Type(int index) override { return inner_.Type(index); }
  int ReadNumber(int index, float* value) override { return inner_.ReadNumber(index, value); }
  std::string ReadText(int index, size_t room) override { return inner_.ReadText(index, room); }
  bool LocalDateTime(int64_t s, std::string* date, std::string* time) override {
    return inner_.LocalDateTime(s, date, time);
  }

 private:
  VariableSource& inner_;
  std::string prefix_;
};

// The block filled for one equipment: the text between the tokens as a template, the tokens
// replaced by the entry's texts (so no value can ever be read as a token).
std::string EquipmentBlock(std::string_view block, const EquipmentEntry& e, VariableSource& vars) {
  PrefixedVariables mirrors(vars, e.prefix);
  std::string out;
  while (!block.empty()) {
    size_t prefix = block.find("{PREFIX}");
    size_t link = block.find("{LINK}");
    size_t token = std::min(prefix, link);
    out += FillTemplate(block.substr(0, token), mirrors);
    if (token == std::string_view::npos) break;
    if (token == prefix) {
      out += e.prefix;
      block = block.substr(token + 8);
    } else {
      AppendHtmlSafe(out, AcceptableLink(e.link) ? e.link : "");
      block = block.substr(token + 6);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> MirrorPrefixes(const std::vector<std::string>& names) {
  std::vector<std::string> prefixes;
  for (const std::string& name : names) {
    std::string_view equipment = SplitMirrorName(name).equipment;
    if (!equipment.empty() && std::all_of(equipment.begin(), equipment.end(), ComputerNameChar)) {
      prefixes.emplace_back(equipment);
    }
  }
  std::sort(prefixes.begin(), prefixes.end());
  prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
  return prefixes;
}

bool AcceptableLink(std::string_view link) {
  return link.starts_with("http://") || link.starts_with("https://");
}

std::string FillOverview(std::string_view tmpl, const std::vector<EquipmentEntry>& equipment,
                         VariableSource& vars) {
  size_t start = tmpl.find(kBlockStart);
  size_t end = start == std::string_view::npos ? start : tmpl.find(kBlockEnd, start);
  if (end == std::string_view::npos) return FillTemplate(tmpl, vars);
  std::string_view block = tmpl.substr(start + kBlockStart.size(), end - start - kBlockStart.size());
  std::string out = FillTemplate(tmpl.substr(0, start), vars);
  for (const EquipmentEntry& e : equipment) out += EquipmentBlock(block, e, vars);
  return out + FillTemplate(tmpl.substr(end + kBlockEnd.size()), vars);
}

}  // namespace webgate
