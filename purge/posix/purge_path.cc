#include "purge/purge_path.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>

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

// A rename is on disk only once its folder is synced: without it a power cut could keep the old
// name while the rewritten records already are.
bool SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

// Makes the file known to the crash handler for the time of its purge.
class OpenRecordingScope {
 public:
  OpenRecordingScope(int fd, const std::string& path, const std::string& quarantine) {
    std::memcpy(g_open.path, path.c_str(), path.size() + 1);
    std::memcpy(g_open.quarantine, quarantine.c_str(), quarantine.size() + 1);
    g_open.quarantined = 0;
    g_open.fd = fd;
  }
  ~OpenRecordingScope() { g_open.fd = -1; }
  // The "---" name, on disk before the first byte of the file changes.
  bool Quarantine() {
    if (!RenameNoReplace(g_open.path, g_open.quarantine)) return false;
    g_open.quarantined = 1;
    if (SyncFolderOf(g_open.path)) return true;
    Restore();
    return false;
  }
  void Restore() {
    if (!g_open.quarantined || !RenameNoReplace(g_open.quarantine, g_open.path)) return;
    g_open.quarantined = 0;
    SyncFolderOf(g_open.path);
  }
};

bool IsCycleNativeFile(const std::string& native) {
  FdFile f(OpenForReading(native));
  return f.Valid() && IsCycleFile(f);
}

}  // namespace

bool IsCycleFile(const std::string& path) { return IsCycleNativeFile(plat::NativePath(path)); }

PurgeResult PurgeFile(const std::string& path, const std::function<void()>& pause) {
  const std::string native = plat::NativePath(path);
  if (!IsCycleNativeFile(native)) return kNotRecording;
  FdFile f(OpenExclusive(native));
  if (!f.Valid()) return kNotExclusive;
  if (native.size() < 3 || native.size() >= PATH_MAX) return kNothingToPurge;
  OpenRecordingScope open(f.Fd(), native, native.substr(0, native.size() - 3) + "---");
  const PurgeResult r = PurgeOpenFile(f, {[&] { return open.Quarantine(); }, pause});
  // A failed rewrite keeps the "---" name: its file is no longer a whole recording.
  if (r != kRewriteFailed) open.Restore();
  return r;
}

PurgeResult PurgeFile(const std::string& path) {
  return PurgeFile(path, [] { plat::Sleep(0); });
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
