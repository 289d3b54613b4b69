#include "platform/posix/instance_shm.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// The re-entrant forms: threads of a program may open objects at the same time.
std::string UserName(uid_t uid) {
  passwd pw{}, *found = nullptr;
  char buf[4096];
  return getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found ? pw.pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  group gr{}, *found = nullptr;
  char buf[8192];
  return getgrgid_r(gid, &gr, buf, sizeof buf, &found) == 0 && found ? gr.gr_name : std::to_string(gid);
}

}  // namespace

ObjectPolicy InstancePolicy() {
  // Read at each use (objects are made and opened seldom), so a test may set it for its own
  // instance.
  const char* name = std::getenv("QR_GROUP");
  if (name == nullptr || *name == '\0') return {};
  group gr{}, *found = nullptr;
  char buf[8192];
  if (getgrnam_r(name, &gr, buf, sizeof buf, &found) != 0 || found == nullptr) {
    return {true, 0, std::string("QR_GROUP names no group: ") + name};
  }
  return {true, gr.gr_gid, {}};
}

bool Trusted(const struct stat& st) {
  if (st.st_mode & 007) return false;
  bool ownerOnly = st.st_uid == geteuid() && (st.st_mode & 070) == 0;
  if (ownerOnly) return true;
  ObjectPolicy policy = InstancePolicy();
  return policy.shared && policy.error.empty() && st.st_gid == policy.group;
}

bool ApplyPolicy(int fd) {
  ObjectPolicy policy = InstancePolicy();
  if (!policy.error.empty()) {
    errno = EINVAL;
    return false;
  }
  if (!policy.shared) return fchmod(fd, 0600) == 0;
  // The group first: until then the object is owner-only.
  return fchown(fd, static_cast<uid_t>(-1), policy.group) == 0 && fchmod(fd, 0660) == 0;
}

std::string Untrusted(const struct stat& st) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%03o", unsigned(st.st_mode & 0777));
  std::string text = "it belongs to user " + UserName(st.st_uid) + ", group " + GroupName(st.st_gid) +
                     ", mode " + mode + "; this program runs as user " + UserName(geteuid());
  ObjectPolicy policy = InstancePolicy();
  if (!policy.error.empty()) return text + " and " + policy.error;
  if (st.st_mode & 007) return text + ": others may use it";
  if (Trusted(st)) return text + ", which is not a member of group " + GroupName(st.st_gid);
  if (!policy.shared) {
    return text + (st.st_mode & 070 ? ": the object is shared with its group, set QR_GROUP to use it"
                                    : ": it is another user's object");
  }
  return text + ", with QR_GROUP=" + GroupName(policy.group) + ": the object is not in that group";
}

ShmMap OpenShm(const std::string& name, size_t size) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return {};
  struct stat st {};
  // Another user's object, or one not fully made yet (smaller than its layout), is no object.
  bool trusted = fstat(fd, &st) == 0 && Trusted(st) && static_cast<size_t>(st.st_size) >= size;
  if (!trusted) {
    close(fd);
    return {};
  }
  return MapFd(fd, size);
}

ShmMap CreateShm(const std::string& name, size_t size) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  if (!ApplyPolicy(fd) || ftruncate(fd, static_cast<off_t>(size)) != 0) {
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
