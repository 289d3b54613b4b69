// The command lines of the programs the supervisor starts for an equipment. Paths given here are
// local paths already (shares mapped); a path word that holds a blank is quoted so that it
// stays one argument.
#pragma once
#include <string>

namespace supervisor {

struct LaunchContext {
  std::string directory;  // the equipment's installation, local path
  std::string computer;
  std::string ownDirectory;  // the supervisor's current directory
  std::string lang;          // GetLang()
  bool highQual = true, netOptimize = true, localSystem = true;
  int session = 0;  // the session counter, already advanced
};

// A path as one command-line word: quoted when it holds a blank.
std::string Word(const std::string& path);

std::string ExplorerLine(const std::string& folder);  // "explorer.exe <folder>"
std::string DashboardLine(const LaunchContext& c);
std::string InternetLine(const LaunchContext& c);
std::string RemoteRefreshLine(const LaunchContext& c);

// The message sent to equipment "WarningMsg": V_WarningMsg="=<sender>%<text>§<time>".
std::string WarningRequest(const std::string& sender, const std::string& text, uint32_t timeMs);
// The base name of a program path (after its last separator).
std::string BaseName(const std::string& path);

}  // namespace supervisor
