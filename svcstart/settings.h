// What the service starter reads before its countdown: the program to start, the user shown in
// the window and the application name, from the files beside its program.
#pragma once
#include <string>

namespace svcstart {

constexpr const char* kSettingsFile = "Svcstart.ini";
constexpr const char* kOneShotFile = "Svcstart.inf";
constexpr const char* kDefaultAppName = "Quorrel 2";
constexpr size_t kMaxApp = 259;
constexpr size_t kMaxUser = 39;
constexpr size_t kMaxAppName = 49;

struct StartSettings {
  std::string app;      // command line of the program to start
  std::string user;     // empty: none shown
  std::string appName;  // shown at the top of the countdown
};

// Reads the settings of the installation in dir (with a trailing '/'). When [Run] App is empty
// it becomes the first line of Svcstart.inf (which is then deleted) or else "<dir>Dashpan.exe",
// and App and User are written back. The password of [Login] is never read: nothing here logs
// on, so it cannot leak into a window, a journal or a file.
StartSettings ReadStartSettings(const std::string& dir);

}  // namespace svcstart
