#include <cstdio>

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

std::string SkipMessage(const std::string& path, PurgeResult r) {
  const char* why = nullptr;
  switch (r) {
    case kLeasesUnsupported:
      why = "skipped: its file system cannot lease files, so Purge cannot hold it exclusively";
      break;
    case kLeaseNotAllowed:
      why = "skipped: only its owner (or a process with CAP_LEASE) can hold it exclusively";
      break;
    case kNoJournal: why = "interrupted purge without its journal; left as it is"; break;
    case kJournalDamaged: why = "interrupted purge whose journal is damaged; left as it is"; break;
    case kChangedSince: why = "changed since its purge was interrupted; left as it is"; break;
    case kNameTaken: why = "purged, but its own name is taken; left under this name"; break;
    case kRewriteFailed: why = "I/O error while purging; the next run finishes it"; break;
    default: return "";
  }
  return "Purge: " + path + ": " + why;
}

void PurgeFolder(std::string folder, int64_t minDays, plat::FileTime now,
                 const FileAction& purgeFile, const FileAction& resume,
                 const std::function<void(const std::string&)>& say) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  if (const std::string problem = FolderProblem(folder); !problem.empty()) {
    say("Purge: cannot read the folder " + folder + ": " + problem);
    return;
  }
  const auto tell = [&](const std::string& path, PurgeResult r) {
    if (const std::string line = SkipMessage(path, r); !line.empty()) say(line);
  };
  for (const plat::FileInfo& f : plat::FindFiles(folder + "*.---"))
    if (!f.IsDirectory()) tell(folder + f.name, resume(folder + f.name));
  for (const std::string& name : OldEnough(plat::FindFiles(folder + "*.cyc"), now, minDays))
    tell(folder + name, purgeFile(folder + name));
}

void PurgeFolder(std::string folder, int64_t minDays, plat::FileTime now,
                 const FileAction& purgeFile) {
  PurgeFolder(std::move(folder), minDays, now, purgeFile,
              [](const std::string&) { return kNothingToPurge; }, [](const std::string&) {});
}

}  // namespace purge
