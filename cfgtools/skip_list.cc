#include "cfgtools/skip_list.h"

#include "platform/codepage.h"

namespace cfgtools {

std::vector<std::string> SkipListLines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (i > start) out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

namespace {

bool ClimbsOut(std::string_view r) {
  std::string path = std::string(r) + "/";
  return path.find("/../") != std::string::npos;
}

}  // namespace

std::optional<std::string> ListedRelativePart(std::string_view line) {
  std::string upper(line);
  for (char& c : upper) c = plat::Cp1252Upper(c);
  constexpr std::string_view kMarker = "/DATAS/";
  size_t at = upper.find(kMarker);
  if (at == std::string::npos) return std::nullopt;
  size_t sep = line.find('/', at + kMarker.size());
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view r = line.substr(sep);
  if (ClimbsOut(r)) return std::nullopt;
  return std::string(r);
}

}  // namespace cfgtools
