// Where the site mounts the equipment PCs' shares: the map from \\COMPUTER\SHARE\rest to a local
// path, read from the [Shares] section of the settings file:
//   Root=/mnt/quorrel            \\PC12\D\Quorrel3 is /mnt/quorrel/PC12/D/Quorrel3
//   PC12\D=/mnt/pc12-d           one share mounted elsewhere (wins over Root)
// A share path that the map does not cover stays as it is and names no local file.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace supervisor {

// A computer name that may go into a path or a command line: 1 to 63 letters, digits, '-', '_'
// or '.', not beginning with '.' or '-' (no separator, blank, quote or option).
bool ValidComputerName(const std::string& name);

class ShareMap {
 public:
  void Load(const std::string& settingsFile);
  void SetRoot(const std::string& root) { root_ = root; }

  // The local path of a share path ("\\PC12\D\data\prog"), '\' written as '/'; any other path
  // is given back unchanged. A computer name that is not valid is never mapped.
  std::string ToLocal(const std::string& unc) const;
  // The shares of a computer: the explicit entries, then the folders below Root/COMPUTER.
  std::vector<std::string> Shares(const std::string& computer) const;

 private:
  std::string root_;
  std::map<std::string, std::string> explicit_;  // "PC12\D" in upper case -> folder
};

}  // namespace supervisor
