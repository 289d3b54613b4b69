#include "platform/posix/instance_shm.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/instance.h"
#include "platform/process.h"

namespace plat::posix {
namespace {

// shm_open names map to this folder on Linux; NamesObject compares inodes through it.
std::string ShmPath(const std::string& name) { return "/dev/shm" + name; }

ShmMap MapFd(int fd, size_t size) {
  ShmMap map;
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    void* addr = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (addr != MAP_FAILED) map = ShmMap{addr, size, st.st_ino};
  }
  close(fd);
  return map;
}

long Futex(std::atomic<uint32_t>* word, int op, uint32_t val, const timespec* ts) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, val, ts, nullptr, 0);
}

}  // namespace

ShmMap OpenShm(const std::string& name, size_t size) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return {};
  struct stat st {};
  // Another user's object, or one not fully made yet (smaller than its layout), is no object.
  bool trusted = fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
                 static_cast<size_t>(st.st_size) >= size;
  if (!trusted) {
    close(fd);
    return {};
  }
  return MapFd(fd, size);
}

ShmMap CreateShm(const std::string& name, size_t size) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    shm_unlink(name.c_str());
    return {};
  }
  return MapFd(fd, size);
}

void UnmapShm(ShmMap& map) {
  if (map.addr) munmap(map.addr, map.size);
  map = ShmMap{};
}

bool NamesObject(const std::string& name, const ShmMap& map) {
  struct stat st {};
  return stat(ShmPath(name).c_str(), &st) == 0 && st.st_ino == map.ino;
}

InstanceLock::InstanceLock(const std::string& file)
    : fd_(open((RuntimeDir() + "/" + file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
  if (fd_ >= 0) {
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);  // closing drops the flock
}

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected, uint32_t timeoutMs) {
  if (timeoutMs == kWaitForever) {
    Futex(word, FUTEX_WAIT, expected, nullptr);
    return;
  }
  timespec ts{static_cast<time_t>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000000L};
  Futex(word, FUTEX_WAIT, expected, &ts);
}

void FutexWakeAll(std::atomic<uint32_t>* word) { Futex(word, FUTEX_WAKE, 0x7fffffff, nullptr); }

void FutexWakeOne(std::atomic<uint32_t>* word) { Futex(word, FUTEX_WAKE, 1, nullptr); }

uint64_t ProcessStartTime(pid_t pid) { return ::plat::ProcessStartTime(pid).value_or(0); }

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace plat::posix
