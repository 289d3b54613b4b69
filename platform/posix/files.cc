#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/codepage.h"
#include "platform/process.h"

namespace plat {
namespace {

constexpr int64_t kUnixEpochIn1601Seconds = 11644473600LL;

bool IsSep(char c) { return c == '\\' || c == '/'; }

FileTime FromStatx(const struct statx_timestamp& t) { return FileTimeFromUnix(t.tv_sec, t.tv_nsec); }

struct Entry {
  FileInfo info;
  bool symlink = false;
};

// Information of dir/name (dirfd may be AT_FDCWD with a full path); follows symbolic links.
std::optional<Entry> StatEntry(int dirfd, const char* path, std::string name) {
  struct statx sx {};
  unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  if (statx(dirfd, path, 0, mask, &sx) != 0) return std::nullopt;
  Entry e;
  e.info.name = std::move(name);
  e.info.size = sx.stx_size;
  e.info.lastWriteTime = FromStatx(sx.stx_mtime);
  FileTime changed = FromStatx(sx.stx_ctime);
  e.info.creationTime = (sx.stx_mask & STATX_BTIME) ? FromStatx(sx.stx_btime)
                                                    : std::min(e.info.lastWriteTime, changed);
  uint32_t a = 0;
  if (S_ISDIR(sx.stx_mode)) a |= kAttrDirectory;
  if ((sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= kAttrReadOnly;
  if (!e.info.name.empty() && e.info.name[0] == '.') a |= kAttrHidden;
  e.info.attributes = a ? a : kAttrNormal;
  struct stat ls {};
  e.symlink = fstatat(dirfd, path, &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode);
  return e;
}

std::string BaseName(const std::string& p) {
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string DirName(const std::string& p) {
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

// Entries of a native folder whose names match pattern.
std::vector<Entry> ListFolder(const std::string& folder, std::string_view pattern) {
  std::vector<Entry> out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return out;
  int fd = dirfd(dir.get());
  while (const dirent* d = readdir(dir.get())) {
    std::string name = d->d_name;
    if (name == "." || name == ".." || !WildcardMatch(pattern, name)) continue;
    if (auto e = StatEntry(fd, d->d_name, name)) out.push_back(std::move(*e));
  }
  return out;
}

bool MatchFrom(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == '?' || Cp1252Upper(p[pi]) == Cp1252Upper(n[ni]))) {
      ++pi, ++ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// A file beside target, created exclusively with the default permissions.
int CreateTempBeside(const std::string& target, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = DirName(target) + "/." + BaseName(target) + ".tmp" + std::to_string(getpid()) +
               "_" + std::to_string(counter++);
    int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool CopyContents(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out, buf, static_cast<size_t>(n))) return false;
  }
}

// Writes a temporary file beside target with fill(), then renames it over target.
template <typename Fill>
bool ReplaceFile(const std::string& target, Fill fill) {
  std::string temp;
  int fd = CreateTempBeside(target, temp);
  if (fd < 0) return false;
  bool ok = fill(fd);
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool IsReadOnlyMode(mode_t m) { return (m & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

bool RegularFileAt(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      if (i > start) out.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

bool IsSharePath(std::string_view path) {
  return path.size() > 2 && IsSep(path[0]) && IsSep(path[1]) && !IsSep(path[2]);
}

std::string NativePath(std::string_view path) {
  if (IsSharePath(path)) return std::string(path);
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    std::string var = "QR_DRIVE_";
    var += static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    const char* root = std::getenv(var.c_str());
    std::string rest = p.substr(2);
    if (root && *root) {
      std::string r = root;
      while (r.size() > 1 && r.back() == '/') r.pop_back();
      p = rest.empty() ? r : r + (rest[0] == '/' ? "" : "/") + rest;
    } else {
      p = rest.empty() ? "/" : rest;
    }
  }
  return p;
}

FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  return (seconds + kUnixEpochIn1601Seconds) * 10000000LL + nanoseconds / 100;
}

FileTime SystemTimeAsFileTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  bool hasDot = name.find('.') != std::string_view::npos;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return MatchFrom(pattern, name) || (!hasDot && MatchFrom(pattern.substr(0, pattern.size() - 2), name));
  }
  if (!pattern.empty() && pattern.back() == '.') {
    return !hasDot && MatchFrom(pattern.substr(0, pattern.size() - 1), name);
  }
  return MatchFrom(pattern, name);
}

std::vector<FileInfo> FindFiles(std::string_view pathPattern) {
  std::string p = NativePath(pathPattern);
  std::string pattern = BaseName(p);
  std::vector<FileInfo> out;
  if (pattern.empty()) return out;
  for (auto& e : ListFolder(DirName(p), pattern)) out.push_back(std::move(e.info));
  return out;
}

void WalkTree(std::string_view folder,
              const std::function<bool(const std::string& path, const FileInfo& info)>& visit) {
  std::string root = NativePath(folder);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  for (const auto& e : ListFolder(root, "*")) {
    std::string path = root + "/" + e.info.name;
    bool descend = visit(path, e.info);
    // A linked folder is reported but not entered, so that a link loop cannot recurse forever.
    if (descend && e.info.IsDirectory() && !e.symlink) WalkTree(path, visit);
  }
}

std::optional<FileInfo> GetFileInfo(std::string_view path) {
  std::string p = NativePath(path);
  auto e = StatEntry(AT_FDCWD, p.c_str(), BaseName(p));
  if (!e) return std::nullopt;
  return e->info;
}

bool FileExists(std::string_view path) {
  return access(NativePath(path).c_str(), F_OK) == 0;
}

bool IsDirectory(std::string_view path) {
  auto i = GetFileInfo(path);
  return i && i->IsDirectory();
}

uint64_t GetFileSize(std::string_view path) {
  auto i = GetFileInfo(path);
  return i ? i->size : 0;
}

uint32_t GetFileAttributes(std::string_view path) {
  auto i = GetFileInfo(path);
  return i ? i->attributes : kInvalidAttributes;
}

bool SetFileAttributes(std::string_view path, uint32_t attributes) {
  std::string p = NativePath(path);
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & kAttrReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return chmod(p.c_str(), mode) == 0;
}

bool SetLastWriteTime(std::string_view path, FileTime t) {
  int64_t units = t - kUnixEpochIn1601Seconds * 10000000LL;
  int64_t sec = units / 10000000LL, rem = units % 10000000LL;
  if (rem < 0) rem += 10000000LL, --sec;
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(sec), static_cast<long>(rem * 100)}};
  return utimensat(AT_FDCWD, NativePath(path).c_str(), times, 0) == 0;
}

bool TouchFile(std::string_view path) {
  // Non-blocking, so that a FIFO without reader fails at once instead of waiting for one.
  int fd = open(NativePath(path).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && futimens(fd, nullptr) == 0;
  close(fd);
  return ok;
}

namespace {

bool CopyFileImpl(std::string_view from, std::string_view to, bool failIfExists, bool sync) {
  std::string src = NativePath(from), dst = NativePath(to);
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat ss {}, ds {};
  bool ok = fstat(in, &ss) == 0 && S_ISREG(ss.st_mode);
  if (ok && stat(dst.c_str(), &ds) == 0) {
    bool same = ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino;
    ok = !failIfExists && !same && S_ISREG(ds.st_mode) && !IsReadOnlyMode(ds.st_mode);
  }
  ok = ok && ReplaceFile(dst, [&](int out) {
         timespec times[2] = {ss.st_atim, ss.st_mtim};
         return CopyContents(in, out) && fchmod(out, ss.st_mode & 07777) == 0 &&
                futimens(out, times) == 0 && (!sync || fsync(out) == 0);
       });
  close(in);
  return ok;
}

}  // namespace

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  return CopyFileImpl(from, to, failIfExists, false);
}

bool CopyFileSynced(std::string_view from, std::string_view to) {
  return CopyFileImpl(from, to, false, true);
}

EntryKind GetEntryKind(std::string_view path) {
  struct stat st {};
  if (lstat(NativePath(path).c_str(), &st) != 0) return EntryKind::kMissing;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
}

std::optional<std::string> RealPath(std::string_view path) {
  char* real = realpath(NativePath(path).c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

std::optional<std::string> ReadWholeFile(std::string_view path) {
  int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (n < 0) return std::nullopt;
  return out;
}

bool WriteFileAtomic(std::string_view path, std::string_view contents) {
  std::string p = NativePath(path);
  // A linked file is replaced where it lies; the link stays.
  if (char* real = realpath(p.c_str(), nullptr)) {
    p = real;
    std::free(real);
  }
  struct stat old {};
  bool existed = stat(p.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) return false;
  return ReplaceFile(p, [&](int fd) {
    if (existed) {
      if (fchmod(fd, old.st_mode & 07777) != 0) return false;
      [[maybe_unused]] int ignored = fchown(fd, old.st_uid, old.st_gid);  // only root may
    }
    return WriteAll(fd, contents.data(), contents.size()) && fsync(fd) == 0;
  });
}

bool CreateDirectory(std::string_view path) { return mkdir(NativePath(path).c_str(), 0777) == 0; }

// As on Windows, a read-only file is not deleted.
bool DeleteFile(std::string_view path) {
  std::string p = NativePath(path);
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode)) return false;
  return unlink(p.c_str()) == 0;
}

std::string GetCurrentDirectory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool SetCurrentDirectory(std::string_view path) { return chdir(NativePath(path).c_str()) == 0; }

std::optional<std::string> SearchPath(std::string_view dirs, std::string_view name,
                                      std::string_view ext) {
  std::string file = NativePath(name);
  if (!ext.empty() && BaseName(file).find('.') == std::string::npos) file += ext;
  if (!file.empty() && file[0] == '/') return RegularFileAt(file) ? std::optional(file) : std::nullopt;
  std::vector<std::string> folders;
  if (dirs.empty()) {
    folders.push_back(ModuleDirectory());
    folders.push_back(".");
    const char* path = std::getenv("PATH");
    for (auto& d : Split(path ? path : "", ':')) folders.push_back(d);
  } else {
    for (auto& d : Split(dirs, ';')) folders.push_back(NativePath(d));
  }
  for (auto& d : folders) {
    std::string candidate = d.empty() || d.back() == '/' ? d + file : d + "/" + file;
    if (RegularFileAt(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace plat
