#include "svcstart/settings.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace svcstart {
namespace {

std::string Limit(std::string s, size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

// The command line a one-shot file holds: its first line, at most kMaxApp bytes. An editor's
// final line break is not part of the command, and a settings value cannot hold one.
std::string OneShotCommand(const std::string& content) {
  std::string line = Limit(content, kMaxApp);
  return std::string(plat::TrimBlanks(line.substr(0, line.find_first_of("\r\n"))));
}

std::string TakeOneShot(const std::string& dir) {
  std::string path = dir + kOneShotFile;
  auto content = plat::ReadWholeFile(path);
  if (!content) return {};
  if (!plat::DeleteFile(path))
    std::fprintf(stderr, "Svcstart: cannot delete %s: it will be used again\n", path.c_str());
  return OneShotCommand(*content);
}

}  // namespace

StartSettings ReadStartSettings(const std::string& dir) {
  std::string ini = dir + kSettingsFile;
  StartSettings s;
  s.app = Limit(plat::GetProfileString(ini, "Run", "App", ""), kMaxApp);
  s.user = Limit(plat::GetProfileString(ini, "Login", "User", ""), kMaxUser);
  if (s.app.empty()) {
    s.app = TakeOneShot(dir);
    if (s.app.empty()) s.app = Limit(dir + "Dashpan.exe", kMaxApp);
    if (!plat::WriteProfileStrings(ini, {{"Run", "App", s.app}, {"Login", "User", s.user}}))
      std::fprintf(stderr, "Svcstart: cannot write %s\n", ini.c_str());
  }
  s.appName =
      Limit(plat::GetProfileString(dir + "Data\\Dashpan\\Dashpan.ini", "data", "AppName", kDefaultAppName),
            kMaxAppName);
  return s;
}

}  // namespace svcstart
