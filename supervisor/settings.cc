#include "supervisor/settings.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/profile.h"

namespace supervisor {
namespace {

std::string Text(const std::string& file, const std::string& section, const std::string& key, size_t max) {
  std::string v = plat::GetProfileString(file, section, key, "");
  if (v.size() > max) v.resize(max);
  return v;
}

bool On(const std::string& file, const char* key) {
  return plat::GetProfileInt(file, "General", key, 1) != 0;
}

// "var1", "var2" ... up to the first empty one.
std::vector<std::string> NameList(const std::string& file, const std::string& section) {
  std::vector<std::string> out;
  for (int i = 1; i <= kMaxNames; ++i) {
    std::string v = Text(file, section, "var" + std::to_string(i), kMaxVarName);
    if (v.empty()) break;
    out.push_back(v);
  }
  return out;
}

bool Listed(const std::vector<std::string>& names, const std::string& n) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& s) { return plat::Cp1252EqualNoCase(s, n); });
}

}  // namespace

std::string StaticPrefix(const std::string& prefixKey, const std::string& pc) {
  std::string p = (prefixKey.empty() ? pc : prefixKey).substr(0, 4);
  return p.size() == 4 ? p + "." : p;
}

std::string DynamicPrefix(int slot) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04i.", slot + 1);
  return buf;
}

std::string CommandName(const std::string& prefix) { return prefix + "Command"; }

std::vector<std::string> MirroredNames(const std::vector<std::string>& own,
                                       const std::vector<std::string>& common) {
  std::vector<std::string> out;
  for (const auto* list : {&own, &common})
    for (const std::string& n : *list)
      if (int(out.size()) < kMaxConfiguredNames && !Listed(out, n)) out.push_back(n);
  out.push_back(kWarningMsg);
  out.push_back(kConnexions);
  return out;
}

Settings LoadSettingsFile(const std::string& file) {
  Settings s;
  s.file = file;
  s.dynamic = plat::GetProfileInt(file, "General", "ModeDyn", 1) != 0;
  s.highQual = On(file, "HighQualBitmaps");
  s.netOptimize = On(file, "NetOptimize");
  s.localSystem = On(file, "LocalSystem");
  for (int i = 1; i <= kMaxGroups; ++i) {
    std::string name = Text(file, "Groupes", "NameGroup" + std::to_string(i), kMaxSettingText);
    if (name.empty()) break;
    s.groups.push_back({name, Text(file, "Groupes", "NameProvider" + std::to_string(i), kMaxSettingText)});
  }
  s.common = NameList(file, "VarCommon");
  s.shares.Load(file);
  if (s.dynamic) return s;
  for (int n = 1; n <= kMaxEquipment; ++n) {
    char section[16];
    std::snprintf(section, sizeof section, "Equip%i", n);
    std::string pc = Text(file, section, "pc", kMaxSettingText);
    if (pc.empty()) {
      std::snprintf(section, sizeof section, "Equip%04i", n);
      pc = Text(file, section, "pc", kMaxSettingText);
    }
    if (pc.empty()) break;
    StaticEquipment e;
    e.pc = pc.substr(0, 99);
    e.prefix = StaticPrefix(Text(file, section, "prefix", 4), pc);
    e.names = MirroredNames(NameList(file, section), s.common);
    s.equipment.push_back(std::move(e));
  }
  return s;
}

}  // namespace supervisor
