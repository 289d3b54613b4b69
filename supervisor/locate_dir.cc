// Finding an equipment's installation directory on its shares: by the marker file of its
// variable-manager session, or by the dashboard program on its C, D or E share.
#include "platform/files.h"
#include "supervisor/supervisor.h"

namespace supervisor {
namespace {

// Deeper trees are not installations (and a link loop must end).
constexpr int kMaxSearchDepth = 12;

// A directory name that can be written back into a share path and a command line.
bool UsableName(const std::string& n) {
  return !n.empty() && n[0] != '.' && n.find_first_of("\\\"") == std::string::npos;
}

std::vector<std::string> SubDirectories(const ShareMap& map, const std::string& unc) {
  std::vector<std::string> out;
  for (const plat::FileInfo& f : plat::FindFiles(map.ToLocal(unc) + "/*"))
    if (f.IsDirectory() && UsableName(f.name)) out.push_back(f.name);
  return out;
}

// Depth first: the marker in the directory itself, else in its subdirectories other than the
// data and driver folders.
std::string SearchTree(const ShareMap& map, const std::string& unc, const std::string& marker, int depth) {
  if (plat::FileExists(map.ToLocal(unc + "\\" + marker))) return unc;
  if (depth >= kMaxSearchDepth) return "";
  for (const std::string& d : SubDirectories(map, unc)) {
    if (d == "Data" || d == "Drivers") continue;
    std::string found = SearchTree(map, unc + "\\" + d, marker, depth + 1);
    if (!found.empty()) return found;
  }
  return "";
}

std::string FindSessionDirectory(const ShareMap& map, const std::string& computer, int session) {
  std::string marker = "session." + std::to_string(session);
  std::string base = "\\\\" + computer;
  for (const char* d : {"\\D\\Quorrel3", "\\D\\Quorrel2"})
    if (plat::FileExists(map.ToLocal(base + d + "\\" + marker))) return base + d;
  for (const std::string& share : map.Shares(computer)) {
    std::string found = SearchTree(map, base + "\\" + share, marker, 0);
    if (!found.empty()) return found;
  }
  return "";
}

bool HasDashboard(const ShareMap& map, const std::string& unc) {
  for (const plat::FileInfo& f : plat::FindFiles(map.ToLocal(unc) + "/dashpan*"))
    if (!f.IsDirectory() &&
        (plat::WildcardMatch("dashpan.exe", f.name) || plat::WildcardMatch("dashpan", f.name)))
      return true;
  return false;
}

std::string FindDashboardDirectory(const ShareMap& map, const std::string& computer) {
  for (char share : {'C', 'D', 'E'}) {
    std::string root = "\\\\" + computer + "\\" + share;
    for (const std::string& d : SubDirectories(map, root))
      if (HasDashboard(map, root + "\\" + d)) return root + "\\" + d;
  }
  return "";
}

}  // namespace

void Supervisor::LocateEquipmentDir(const std::string& computer, int session, int slot, uint64_t serial) {
  if (!ValidComputerName(computer)) return;
  std::string found = session > 0   ? FindSessionDirectory(settings_.shares, computer, session)
                      : session < 0 ? FindDashboardDirectory(settings_.shares, computer)
                                    : "";
  if (found.empty()) return;
  std::lock_guard<std::mutex> lock(tableLock_);
  EquipmentSlot* s = table_[slot];
  if (s && s->serial == serial) s->directory = found;
}

}  // namespace supervisor
