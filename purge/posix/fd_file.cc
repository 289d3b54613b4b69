#include "purge/posix/fd_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace purge {
namespace {

// Writeback is started for each run of this many bytes written one after the other.
constexpr int64_t kWritebackBytes = 1 << 20;

// Lease breaks are signalled with SIGIO, whose default action ends the process: the purge has
// nothing to do on a break (it finishes the file and lets go), so a default SIGIO is ignored.
void IgnoreLeaseBreaks() {
  struct sigaction old {};
  if (sigaction(SIGIO, nullptr, &old) == 0 && old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO))
    signal(SIGIO, SIG_IGN);
}

int OpenRegular(const std::string& path, int flags) {
  // O_NONBLOCK: fail at once, instead of waiting, on a file someone else holds a lease on.
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FdFile::~FdFile() { Close(); }

void FdFile::Close() {
  if (fd_ < 0) return;
  fcntl(fd_, F_SETLEASE, F_UNLCK);
  close(fd_);
  fd_ = -1;
}

int64_t FdFile::Size() {
  struct stat st {};
  return fstat(fd_, &st) == 0 ? st.st_size : -1;
}

bool FdFile::ReadAt(int64_t offset, void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    const ssize_t got = pread(fd_, p, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got, n -= static_cast<size_t>(got), offset += got;
  }
  return true;
}

bool FdFile::WriteAt(int64_t offset, const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  const int64_t from = offset;
  const size_t bytes = n;
  while (n > 0) {
    const ssize_t put = pwrite(fd_, p, n, offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put, n -= static_cast<size_t>(put), offset += put;
  }
  StartWriteback(from, bytes);
  return true;
}

// The disk starts on what was written, a megabyte at a time, while the next chunks are
// prepared, so that the sync that ends a step waits for little. Only a start: Sync alone says
// when the bytes are durable.
void FdFile::StartWriteback(int64_t offset, size_t n) {
  if (offset != unstartedTo_) unstartedFrom_ = offset;
  unstartedTo_ = offset + static_cast<int64_t>(n);
  if (unstartedTo_ - unstartedFrom_ < kWritebackBytes) return;
  sync_file_range(fd_, unstartedFrom_, unstartedTo_ - unstartedFrom_, SYNC_FILE_RANGE_WRITE);
  unstartedFrom_ = unstartedTo_;
}

bool FdFile::Truncate(int64_t size) { return ftruncate(fd_, size) == 0; }

bool FdFile::Reserve(int64_t size) {
  const int64_t now = Size();
  if (now < 0) return false;
  if (size <= now) return true;
  // Blocks beyond the end are allocated without changing the file's size or contents.
  if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, now, size - now) == 0) return true;
  return errno == EOPNOTSUPP;  // no preallocation here: the writes themselves will tell
}

bool FdFile::Sync() {
  unstartedFrom_ = unstartedTo_;  // the sync writes them
  return fdatasync(fd_) == 0;
}

int OpenForReading(const std::string& nativePath) { return OpenRegular(nativePath, O_RDONLY); }

int OpenExclusive(const std::string& nativePath, int* error) {
  IgnoreLeaseBreaks();
  const int fd = OpenRegular(nativePath, O_RDWR);
  if (error) *error = fd < 0 ? errno : 0;
  if (fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
    if (error) *error = errno;
    close(fd);
    return -1;
  }
  return fd;
}

int CreateJournal(const std::string& nativePath) {
  return open(nativePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
}

int OpenJournal(const std::string& nativePath) { return OpenRegular(nativePath, O_RDWR); }

}  // namespace purge
