#include "supervisor/share_map.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace supervisor {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = plat::Cp1252Upper(c);
  return s;
}

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

}  // namespace

bool ValidComputerName(const std::string& name) {
  if (name.empty() || name.size() > 63 || name[0] == '.' || name[0] == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

void ShareMap::Load(const std::string& file) {
  for (const std::string& key : plat::GetProfileKeys(file, "Shares")) {
    std::string value = plat::GetProfileString(file, "Shares", key, "");
    if (plat::Cp1252EqualNoCase(key, "Root"))
      root_ = value;
    else
      explicit_[Upper(key)] = value;
  }
}

std::string ShareMap::ToLocal(const std::string& unc) const {
  std::string p = Slashes(unc);
  if (p.size() < 3 || p[0] != '/' || p[1] != '/') return unc;
  size_t a = p.find('/', 2);
  std::string computer = p.substr(2, a == std::string::npos ? std::string::npos : a - 2);
  if (!ValidComputerName(computer) || a == std::string::npos) return unc;
  size_t b = p.find('/', a + 1);
  std::string share = p.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  std::string rest = b == std::string::npos ? "" : p.substr(b);
  if (share.empty() || share == "." || share == "..") return unc;
  auto it = explicit_.find(Upper(computer + "\\" + share));
  if (it != explicit_.end()) return it->second + rest;
  if (root_.empty()) return unc;
  return root_ + "/" + computer + "/" + share + rest;
}

std::vector<std::string> ShareMap::Shares(const std::string& computer) const {
  std::vector<std::string> out;
  if (!ValidComputerName(computer)) return out;
  std::string prefix = Upper(computer) + "\\";
  for (const auto& [key, folder] : explicit_)
    if (key.compare(0, prefix.size(), prefix) == 0) out.push_back(key.substr(prefix.size()));
  if (!root_.empty())
    for (const plat::FileInfo& f : plat::FindFiles(root_ + "/" + computer + "/*"))
      if (f.IsDirectory() && f.name[0] != '.' &&
          std::none_of(out.begin(), out.end(),
                       [&](const std::string& s) { return plat::Cp1252EqualNoCase(s, f.name); }))
        out.push_back(f.name);
  return out;
}

}  // namespace supervisor
