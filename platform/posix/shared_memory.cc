#include "platform/shared_memory.h"

#include <fcntl.h>
#include <nss.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/instance.h"
#include "platform/posix/instance_shm.h"

// Set by the linker in a program with a dynamic loader; absent from a statically linked one.
extern "C" const char _DYNAMIC[] __attribute__((weak));

namespace plat {
namespace {

// Whether an object may be used depends on users and groups (QR_GROUP's name, the names in the
// refusal messages). A statically linked program (Webgate) cannot load the system's account
// modules: glibc would load them into a program without a dynamic loader, which crashes on the
// first name the account files do not hold. Such a program looks only in those files. Set up
// when an object first needs a name (one of our own, owner-only, needs none): a run that never
// does reads no name service settings. The instance's other objects (thread queues) are opened
// after its table, which decides it first.
void AccountFilesOnlyWhenStatic() {
  static const bool once = [] {
    if (_DYNAMIC != nullptr) return false;
    __nss_configure_lookup("passwd", "files");
    __nss_configure_lookup("group", "files");
    return true;
  }();
  (void)once;
}

bool Ours(const struct stat& st) { return st.st_uid == geteuid() && (st.st_mode & 077) == 0; }

std::string Why(const std::string& name, const char* what) {
  return what + std::string(" ") + name + ": " + std::strerror(errno);
}

// The object's owner and mode as seen through its name, for refusal messages.
std::string Foreign(const std::string& name) {
  struct stat st {};
  if (stat(("/dev/shm" + name).c_str(), &st) != 0) return std::string();
  if (st.st_uid != geteuid()) return "it belongs to user " + std::to_string(st.st_uid);
  if (st.st_mode & 077) {
    char mode[48];
    std::snprintf(mode, sizeof mode, "others may use it (mode %03o)", unsigned(st.st_mode & 0777));
    return mode;
  }
  return std::string();
}

}  // namespace

SharedMapping OpenSharedMemory(const std::string& name, size_t minSize) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return {};
  struct stat st {};
  SharedMapping map;
  bool known = fstat(fd, &st) == 0;
  if (known && !Ours(st)) AccountFilesOnlyWhenStatic();
  if (known && posix::Trusted(st) && static_cast<size_t>(st.st_size) >= minSize &&
      st.st_size > 0) {
    void* p = mmap(nullptr, st.st_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      map = SharedMapping{p, static_cast<size_t>(st.st_size), static_cast<int64_t>(st.st_uid)};
    }
  }
  close(fd);
  return map;
}

SharedMapping CreateSharedMemory(const std::string& name, size_t size, std::string* error) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string foreign = errno == EEXIST ? Foreign(name) : std::string();
    *error = Why(name, "cannot create") + (foreign.empty() ? "" : " (" + foreign + ")");
    return {};
  }
  SharedMapping map;
  if (!posix::ApplyPolicy(fd)) {
    std::string policy = posix::InstancePolicy().error;
    *error = policy.empty() ? Why(name, "cannot give the instance group") : policy;
  } else if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    *error = Why(name, "cannot size");
  } else {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
      *error = Why(name, "cannot map");
    else
      map = SharedMapping{p, size, static_cast<int64_t>(geteuid())};
  }
  close(fd);
  if (!map) shm_unlink(name.c_str());
  return map;
}

std::string SharedMemoryProblem(const std::string& name) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  struct stat st {};
  if (fd < 0) {
    int why = errno;
    if (why == ENOENT) return {};
    std::string text = Why(name, "cannot open");
    if (why == EACCES && stat(("/dev/shm" + name).c_str(), &st) == 0) {
      AccountFilesOnlyWhenStatic();
      text += " (" + posix::Untrusted(st) + ")";
    }
    return text;
  }
  std::string text;
  bool known = fstat(fd, &st) == 0;
  if (known && !Ours(st)) AccountFilesOnlyWhenStatic();
  if (known && !posix::Trusted(st)) text = "refusing " + name + ": " + posix::Untrusted(st);
  close(fd);
  return text;
}

bool MakerRuns(const SharedMapping& map, int pid) {
  if (pid <= 0) return false;
  if (kill(pid, 0) == 0) return true;
  // Another member's object: its maker is that member's process, which we may not signal.
  struct stat st {};
  return errno == EPERM && map.owner != static_cast<int64_t>(geteuid()) &&
         stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 &&
         static_cast<int64_t>(st.st_uid) == map.owner;
}

void UnmapSharedMemory(SharedMapping& map) {
  if (map.addr) munmap(map.addr, map.size);
  map = SharedMapping{};
}

void RemoveSharedMemory(const std::string& name) {
  struct stat st {};
  if (lstat(("/dev/shm" + name).c_str(), &st) == 0 && st.st_uid == geteuid()) shm_unlink(name.c_str());
}

std::string MachineShmName(const std::string& object) {
  std::string name = "/qr-machine.";
  for (char c : object)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-') name += c;
  return name;
}

InstanceSingleton::InstanceSingleton(const std::string& what, bool machineWide)
    : name_(machineWide ? MachineShmName(what) : ShmName(what)) {
  // A holder removes the object as it ends; should that happen between our open and our lock,
  // the lock taken is on a lost object: try again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {
    }, named{};
    if (fd < 0 || fstat(fd, &st) != 0 || !Ours(st)) {
      error_ = fd < 0 ? Why(name_, "cannot open") : "refusing " + name_ + ": " + Foreign(name_);
      if (fd >= 0) close(fd);
      return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      char buf[16] = {};
      holder_ = pread(fd, buf, sizeof buf - 1, 0) > 0 ? std::atoi(buf) : 0;
      error_ = "held by another process";
      close(fd);
      return;
    }
    if (stat(("/dev/shm" + name_).c_str(), &named) == 0 && named.st_ino == st.st_ino) {
      std::string pid = std::to_string(getpid());
      if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // the pid is only a courtesy for the refusal message
      }
      fd_ = fd;
      return;
    }
    close(fd);
  }
  error_ = "the lock " + name_ + " keeps changing";
}

InstanceSingleton::~InstanceSingleton() {
  if (fd_ < 0) return;
  shm_unlink(name_.c_str());  // one that opened it meanwhile sees the name gone and tries again
  close(fd_);
}

}  // namespace plat
