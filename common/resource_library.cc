#include "common/resource_library.h"

#include <cstdlib>
#include <filesystem>

#include "chanmgr/chanmgr.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "ui/message_box.h"

namespace common {
namespace {

bool PlainCode(std::string_view lang) {
  if (lang.empty() || lang.size() > 8) return false;
  for (char c : lang)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

std::optional<std::string> ExistingFile(const std::string& path) {
  std::string native = plat::NativePath(path);
  std::error_code ec;
  if (std::filesystem::is_regular_file(native, ec)) return path;
  std::filesystem::path p(native);
  std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  std::string name = p.filename().string();
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    if (n != name && plat::Cp1252EqualNoCase(n, name) && e.is_regular_file(ec)) return (dir / n).string();
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> ResourceLibraryCandidates(std::string_view pattern, std::string_view lang) {
  std::vector<std::string> out;
  size_t at = pattern.find("%s");
  for (std::string_view code : {lang, std::string_view("EN"), std::string_view("FR")}) {
    if (!PlainCode(code)) continue;
    std::string p(pattern);
    if (at != std::string_view::npos) p.replace(at, 2, code);
    out.push_back(std::move(p));
  }
  return out;
}

std::optional<std::string> SearchResourceLibrary(std::string_view pattern, std::string_view lang,
                                                 std::string* lastTried) {
  for (const std::string& c : ResourceLibraryCandidates(pattern, lang)) {
    if (lastTried) *lastTried = c;
    if (auto found = ExistingFile(c)) return found;
  }
  return std::nullopt;
}

std::string FindResourceLibrary(std::string_view pattern, std::string_view lang) {
  std::string last;
  if (auto found = SearchResourceLibrary(pattern, lang, &last)) return *found;
  ui::MessageBox(nullptr, last, "Missing file", ui::mb::IconStop | ui::mb::Topmost);
  std::exit(16);
}

std::string FindResourceLibrary(std::string_view pattern) {
  const char* lang = GetLang();
  return FindResourceLibrary(pattern, lang ? lang : "");
}

}  // namespace common
