#include "purge/purge_path.h"

namespace purge {

int64_t AgeInDays(plat::FileTime now, plat::FileTime created) {
  return static_cast<int64_t>(static_cast<double>(now - created) * 1.1574074074074074e-12);
}

std::vector<std::string> OldEnough(const std::vector<plat::FileInfo>& found, plat::FileTime now,
                                   int64_t minDays) {
  std::vector<std::string> names;
  for (const plat::FileInfo& f : found)
    if (!f.IsDirectory() && AgeInDays(now, f.creationTime) >= minDays) names.push_back(f.name);
  return names;
}

void PurgeFolder(std::string folder, int64_t minDays, plat::FileTime now,
                 const std::function<PurgeResult(const std::string&)>& purgeFile) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  for (const std::string& name : OldEnough(plat::FindFiles(folder + "*.cyc"), now, minDays))
    purgeFile(folder + name);
}

}  // namespace purge
