#include "supervisor/command_lines.h"

#include <cstdint>

#include "gateway/protocol.h"
#include "supervisor/settings.h"

namespace supervisor {
namespace {

std::string Switches(const LaunchContext& c) {
  return std::string(c.highQual ? " /hq" : "") + (c.netOptimize ? "" : " /no");
}

}  // namespace

std::string Word(const std::string& path) {
  return path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
}

std::string ExplorerLine(const std::string& folder) { return "explorer.exe " + Word(folder); }

std::string DashboardLine(const LaunchContext& c) {
  if (c.localSystem) return Word(c.directory + "/dashpan.exe") + " /w" + Switches(c) + " /lg=" + c.lang;
  return Word(c.ownDirectory + "/dashpan.exe") + " \"" + c.directory + "/Data\" \"/connect=" + c.computer +
         "\" /w" + Switches(c) + " /session=" + std::to_string(c.session) + " /lg=" + c.lang;
}

std::string InternetLine(const LaunchContext& c) {
  return Word(c.ownDirectory + "/qrl2-nets-network.exe") + " \"" + c.directory +
         "/Data\" /session=" + std::to_string(c.session);
}

std::string RemoteRefreshLine(const LaunchContext& c) {
  return Word(c.ownDirectory + "/Remote_Refresh.exe") + " \"" + c.computer + "\"";
}

std::string WarningRequest(const std::string& sender, const std::string& text, uint32_t timeMs) {
  return gateway::TextSetRequest(kWarningMsg,
                                 "=" + sender + "%" + text + "\xA7" + std::to_string(int32_t(timeMs)));
}

std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace supervisor
