#include "purge/purge_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/clock.h"
#include "platform/crash_filter.h"
#include "purge/cycle_file.h"
#include "purge/posix/fd_file.h"

namespace purge {
namespace {

// The recording being purged, as the crash handler needs it: plain data, no allocation.
struct OpenRecording {
  volatile sig_atomic_t fd = -1;
  volatile sig_atomic_t quarantined = 0;  // renamed to its "---" name
  char path[PATH_MAX] = {};
  char quarantine[PATH_MAX] = {};
};
OpenRecording g_open;

bool RenameNoReplace(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A rename is on disk only once its folder is synced: without it a power cut could keep the old
// name while the rewritten records already are.
bool SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

// Not synced: once the recording has its own name on disk, a journal that comes back after a
// power cut is stale, and the next run removes it.
void RemoveJournal(const std::string& journal) { unlink(journal.c_str()); }

// Makes the file known to the crash handler for the time of its purge.
class OpenRecordingScope {
 public:
  OpenRecordingScope(int fd, const std::string& path, const std::string& quarantine, bool quarantined) {
    std::memcpy(g_open.path, path.c_str(), path.size() + 1);
    std::memcpy(g_open.quarantine, quarantine.c_str(), quarantine.size() + 1);
    g_open.quarantined = quarantined;
    g_open.fd = fd;
  }
  ~OpenRecordingScope() { g_open.fd = -1; }
  bool Quarantined() const { return g_open.quarantined; }
  // The "---" name, on disk before the first byte of the file changes.
  bool Quarantine() {
    if (!RenameNoReplace(g_open.path, g_open.quarantine)) return false;
    g_open.quarantined = 1;
    if (SyncFolderOf(g_open.path)) return true;
    Restore();
    return false;
  }
  // The file's own name again, on disk.
  bool Restore() {
    if (!g_open.quarantined || !RenameNoReplace(g_open.quarantine, g_open.path)) return false;
    g_open.quarantined = 0;
    return SyncFolderOf(g_open.path);
  }
};

bool IsCycleNativeFile(const std::string& native) {
  FdFile f(OpenForReading(native));
  return f.Valid() && IsCycleFile(f);
}

PurgeResult NotExclusive(int error) {
  if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) return kLeasesUnsupported;
  if (error == EACCES || error == EPERM) return kLeaseNotAllowed;
  return kNotExclusive;
}

}  // namespace

bool IsCycleFile(const std::string& path) { return IsCycleNativeFile(plat::NativePath(path)); }

std::string JournalPathOf(const std::string& quarantine) { return quarantine + ".journal"; }

PurgeResult PurgeFile(const std::string& path, const std::function<void()>& pause) {
  const std::string native = plat::NativePath(path);
  if (!IsCycleNativeFile(native)) return kNotRecording;
  int error = 0;
  FdFile f(OpenExclusive(native, &error));
  if (!f.Valid()) return NotExclusive(error);
  if (native.size() < 3 || native.size() + 8 >= PATH_MAX) return kNothingToPurge;
  const std::string quarantine = native.substr(0, native.size() - 3) + "---";
  const std::string journalPath = JournalPathOf(quarantine);
  // While the lease is held no other purge works on this file, so a journal beside it with no
  // "---" file belongs to a purge that never began its rewrite or that completed it: stale.
  if (!Exists(quarantine) && Exists(journalPath)) RemoveJournal(journalPath);

  OpenRecordingScope open(f.Fd(), native, quarantine, false);
  std::unique_ptr<FdFile> journal;
  RewriteHooks hooks;
  hooks.openJournal = [&]() -> RandomFile* {
    if (Exists(quarantine)) return nullptr;  // taken: the file is left alone
    journal = std::make_unique<FdFile>(CreateJournal(journalPath));
    return journal->Valid() ? journal.get() : nullptr;
  };
  // The journal's name is on disk before the recording's name changes.
  hooks.beginRewrite = [&] { return SyncFolderOf(journalPath) && open.Quarantine(); };
  hooks.pause = pause;
  std::memcpy(hooks.nameEnd.data(), native.data() + native.size() - 3, 3);
  const PurgeResult r = PurgeOpenFile(f, hooks);
  // A failed rewrite keeps the "---" name and its journal: the next run finishes it.
  if (r == kRewriteFailed) return r;
  if (open.Quarantined() && !open.Restore()) return r == kPurged ? kNameTaken : r;
  if (r == kPurged) pause();
  if (journal && journal->Valid()) {
    journal->Close();
    RemoveJournal(journalPath);
  }
  return r;
}

PurgeResult PurgeFile(const std::string& path) {
  return PurgeFile(path, [] { plat::Sleep(0); });
}

PurgeResult ResumePurge(const std::string& path, const std::function<void()>& pause) {
  const std::string native = plat::NativePath(path);
  int error = 0;
  FdFile f(OpenExclusive(native, &error));
  if (!f.Valid()) return NotExclusive(error);
  if (native.size() < 3 || native.size() + 8 >= PATH_MAX) return kNoJournal;
  const std::string journalPath = JournalPathOf(native);
  FdFile journal(OpenJournal(journalPath));
  if (!journal.Valid()) return kNoJournal;
  std::array<char, 3> nameEnd{};
  std::string own;
  {
    OpenRecordingScope open(f.Fd(), native, native, true);
    const PurgeResult r = ResumeOpenFile(f, journal, pause, nameEnd);
    if (r != kPurged) return r;
    own = native.substr(0, native.size() - 3) + std::string(nameEnd.data(), 3);
    if (!RenameNoReplace(native.c_str(), own.c_str()) || !SyncFolderOf(own)) return kNameTaken;
  }
  pause();
  journal.Close();
  RemoveJournal(journalPath);
  return kPurged;
}

PurgeResult ResumePurge(const std::string& path) {
  return ResumePurge(path, [] { plat::Sleep(0); });
}

std::string FolderProblem(const std::string& folder) {
  const std::string native = plat::NativePath(folder.empty() ? "." : folder);
  DIR* d = opendir(native.c_str());
  if (!d) return std::strerror(errno);
  errno = 0;
  const int error = readdir(d) ? 0 : errno;
  closedir(d);
  return error ? std::strerror(error) : "";
}

void ReleaseRecordingAfterCrash() {
  const int fd = g_open.fd;
  if (fd < 0) return;
  g_open.fd = -1;
  close(fd);
  if (!g_open.quarantined) RenameNoReplace(g_open.path, g_open.quarantine);
}

bool InstallPurgeCrashHandler() {
  return plat::InstallCrashFilter([](const plat::CrashRecord& record) {
    ReleaseRecordingAfterCrash();
    char text[4096];
    const size_t n = plat::FormatCrashRecord(record, text, sizeof text);
    (void)!write(STDERR_FILENO, "Purge: ", 7);
    (void)!write(STDERR_FILENO, text, n);
  });
}

}  // namespace purge
