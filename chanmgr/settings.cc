#include "chanmgr/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/codepage.h"
#include "platform/files.h"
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

// Reads one whole-number key when present; false with *error naming the file, the key and the
// value when it is not a whole number within [lo, hi].
struct KeyReader {
  const std::string& file;
  std::string* error;

  bool Int(const char* section, const char* key, long lo, long hi, long* out) {
    const char kAbsent[] =
        "\x01"
        "absent";
    std::string v = plat::GetProfileString(file, section, key, kAbsent);
    if (v == kAbsent || v.empty()) return true;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v.c_str(), &end, 10);
    const char* rest = end;
    while (*rest == ' ' || *rest == '\t') ++rest;
    // A comment may follow the number after a blank ("250 ; fast", "3\t// ms").
    bool whole = *rest == '\0' || (rest != end && (*rest == ';' || (rest[0] == '/' && rest[1] == '/')));
    if (errno == 0 && end != v.c_str() && whole && n >= lo && n <= hi) {
      *out = n;
      return true;
    }
    *error = file + ": [" + section + "] " + key + "=" + plat::Cp1252ToUtf8(v) +
             " is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  }
  template <typename T>
  bool Int(const char* section, const char* key, long lo, long hi, T* out) {
    long n = static_cast<long>(*out);
    if (!Int(section, key, lo, hi, &n)) return false;
    *out = static_cast<T>(n);
    return true;
  }
};

// A settings file must be a readable text file: not a folder, no NUL byte.
bool ReadableText(const std::string& file, bool mustExist, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    if (mustExist) *error = file + ": no such file";
    return !mustExist;
  }
  if (!std::filesystem::is_regular_file(file, ec)) return (*error = file + ": not a regular file"), false;
  std::optional<std::string> text = plat::ReadWholeFile(file);
  if (!text) return (*error = file + ": cannot be read"), false;
  if (text->find('\0') != std::string::npos) return (*error = file + ": not a text (ini) file"), false;
  return true;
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

bool ReadSettings(const std::string& file, bool mustExist, Settings* out, std::string* error) {
  Settings s = DefaultSettings();
  if (!ReadableText(file, mustExist, error)) return false;
  KeyReader k{file, error};
  constexpr long kHour = 3600000;
  bool ok = k.Int("Table", "MaxVar", 16, 1 << 20, &s.maxVar) &&
            k.Int("Table", "SweepPeriod", 10, 60000, &s.sweepPeriod) &&
            k.Int("Events", "Period500", 1, kHour, &s.period500) &&
            k.Int("Events", "Period501", 1, kHour, &s.period501) &&
            k.Int("Events", "Period100", 1, kHour, &s.period100) &&
            k.Int("General", "LCID", 0, 0x7FFFFFFF, &s.lcid) &&
            k.Int("General", "Session", -1000000, 1000000, &s.session) &&
            k.Int("Journal", "MaxKB", 1, 1 << 20, &s.journalMaxKB);
  if (!ok) return false;
  for (int i = 0; i < 4; ++i) {
    std::string v = plat::GetProfileString(file, "Paths", kPathKeys[i], "");
    if (!v.empty()) s.paths[i] = Folder(v);
  }
  s.language = plat::GetProfileString(file, "General", "Language", s.language).substr(0, 15);
  s.appName = plat::GetProfileString(file, "General", "AppName", s.appName).substr(0, 63);
  std::string j = plat::GetProfileString(file, "Journal", "File", "");
  if (!j.empty()) s.journal = BelowInstall(j);
  *out = s;
  return true;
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
