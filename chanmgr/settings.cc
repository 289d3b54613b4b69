#include "chanmgr/settings.h"

#include <algorithm>
#include <cstring>

#include "platform/instance.h"
#include "platform/process.h"
#include "platform/profile.h"

namespace chanmgr {
namespace {

const char* const kPathKeys[4] = {"Path0", "Path2", "Path3", "Path7"};
const char* const kPathDefaults[4] = {"Settings", "Regul", "Data/prog", "Drivers"};

std::string InstallDir() {
  std::string dir = plat::ModuleDirectory();  // ends in '/'
  if (dir.size() > 1) dir.pop_back();
  size_t slash = dir.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : dir.substr(0, slash + 1);
}

// A path as every process reads it whatever its working folder: a relative one below the
// installation folder, '\' as '/'.
std::string BelowInstall(std::string value) {
  std::replace(value.begin(), value.end(), '\\', '/');
  if (value.empty() || value[0] != '/') value = InstallDir() + value;
  return value;
}

// A folder as a path kind gives it, ending in '/'.
std::string Folder(const std::string& value) {
  std::string folder = BelowInstall(value);
  if (folder.back() != '/') folder += '/';
  return folder;
}

uint32_t Period(const std::string& file, const char* key, uint32_t def) {
  int v = plat::GetProfileInt(file, "Events", key, static_cast<int>(def));
  return static_cast<uint32_t>(std::clamp(v, 1, 3600000));
}

void CopyText(char* out, size_t size, const std::string& text) {
  std::memset(out, 0, size);
  std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

Settings DefaultSettings() {
  Settings s;
  for (int i = 0; i < 4; ++i) s.paths[i] = Folder(kPathDefaults[i]);
  s.journal = Folder("Journal") + plat::InstanceName() + ".journal";
  return s;
}

Settings ReadSettings(const std::string& file) {
  Settings s = DefaultSettings();
  s.maxVar = std::clamp(plat::GetProfileInt(file, "Table", "MaxVar", s.maxVar), 16, 1 << 20);
  s.sweepPeriod = static_cast<uint32_t>(
      std::clamp(plat::GetProfileInt(file, "Table", "SweepPeriod", 1000), 10, 60000));
  s.period500 = Period(file, "Period500", s.period500);
  s.period501 = Period(file, "Period501", s.period501);
  s.period100 = Period(file, "Period100", s.period100);
  for (int i = 0; i < 4; ++i) {
    std::string v = plat::GetProfileString(file, "Paths", kPathKeys[i], "");
    if (!v.empty()) s.paths[i] = Folder(v);
  }
  s.language = plat::GetProfileString(file, "General", "Language", s.language).substr(0, 15);
  s.lcid = plat::GetProfileInt(file, "General", "LCID", s.lcid);
  s.appName = plat::GetProfileString(file, "General", "AppName", s.appName).substr(0, 63);
  s.session = plat::GetProfileInt(file, "General", "Session", s.session);
  std::string j = plat::GetProfileString(file, "Journal", "File", "");
  if (!j.empty()) s.journal = BelowInstall(j);
  s.journalMaxKB = std::clamp(plat::GetProfileInt(file, "Journal", "MaxKB", s.journalMaxKB), 1,
                              1 << 20);
  return s;
}

SharedSettings ToShared(const Settings& s) {
  SharedSettings out{};
  for (int i = 0; i < 4; ++i) CopyText(out.paths[i], sizeof(out.paths[i]), s.paths[i]);
  CopyText(out.language, sizeof(out.language), s.language);
  out.lcid = s.lcid;
  CopyText(out.appName, sizeof(out.appName), s.appName);
  out.session = s.session;
  CopyText(out.journal, sizeof(out.journal), s.journal);
  out.periods[0] = s.period500;
  out.periods[1] = s.period501;
  out.periods[2] = s.period100;
  return out;
}

}  // namespace chanmgr
