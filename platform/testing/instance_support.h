// Support for multi-process tests of the platform layer: every test process gets a private
// instance and runtime folder (set before main, removed at exit), and forked children that
// never outlive their test.
#pragma once
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "platform/testing/wait.h"

namespace plat::testing {

inline pid_t gTestPid = 0;
// Plain arrays: the exit handler runs after the platform's own statics are gone.
inline char gRuntimeDir[64];
inline char gShmPrefix[64];

// Removes what the private instance left: its shared-memory objects and runtime folder.
inline void RemovePrivateInstance() {
  if (getpid() != gTestPid) return;
  std::string prefix = gShmPrefix;
  if (DIR* dir = opendir("/dev/shm")) {
    while (dirent* e = readdir(dir)) {
      std::string file = e->d_name;
      if (file.compare(0, prefix.size(), prefix) == 0) shm_unlink(("/" + file).c_str());
    }
    closedir(dir);
  }
  if (DIR* dir = opendir(gRuntimeDir)) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') unlink((std::string(gRuntimeDir) + "/" + e->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(gRuntimeDir);
}

inline bool SetUpPrivateInstance() {
  gTestPid = getpid();
  // Not made here: RuntimeDir() makes it (0700) when a test first needs it, so that processes
  // that end without running exit handlers leave nothing behind. The random part keeps the
  // name unguessable.
  std::random_device rd;
  std::snprintf(gRuntimeDir, sizeof gRuntimeDir, "/tmp/qr-test-%d-%08x%08x", static_cast<int>(gTestPid), rd(),
                rd());
  std::string instance = "test-" + std::to_string(gTestPid);
  std::snprintf(gShmPrefix, sizeof gShmPrefix, "qr.%s.", instance.c_str());
  setenv("QR_INSTANCE", instance.c_str(), 1);
  setenv("QR_RUNTIME_DIR", gRuntimeDir, 1);
  std::atexit(RemovePrivateInstance);
  return true;
}

inline const bool kPrivateInstance = SetUpPrivateInstance();

// A one-way pipe for small numbers between a parent and its forked child.
class Channel {
 public:
  Channel() {
    if (pipe(fds_) != 0) std::abort();
  }
  ~Channel() {
    close(fds_[0]);
    close(fds_[1]);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Send(uint64_t v) { return write(fds_[1], &v, sizeof v) == sizeof v; }
  // false when nothing came within timeoutMs (or the writer is gone).
  bool Receive(uint64_t* v, int timeoutMs = 20000) {
    pollfd p{fds_[0], POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1 && read(fds_[0], v, sizeof *v) == sizeof *v;
  }

 private:
  int fds_[2];
};

// A forked child running body; it ends with body's result as exit code. The destructor kills
// and reaps a child still running, so that a failing test leaves no process behind.
class Child {
 public:
  explicit Child(const std::function<int()>& body) : pid_(fork()) {
    if (pid_ == 0) _exit(body());
  }
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit code; -1 when killed by a signal or still running after timeoutMs (then killed).
  int Wait(int timeoutMs = 30000) {
    int status = 0;
    if (pid_ <= 0 || !WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs)) {
      Kill();
      return -1;
    }
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Stops the child where it is (and waits until it has stopped), and lets it go on.
  void Stop() {
    kill(pid_, SIGSTOP);
    waitpid(pid_, nullptr, WUNTRACED);
  }
  void Continue() { kill(pid_, SIGCONT); }

  // SIGKILL and reap: the child dies at whatever point it has reached.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_;
};

}  // namespace plat::testing
