#include "chanmgr/testing/private_instance.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "chanmgr/chanmgr.h"
#include "chanmgr/table.h"
#include "platform/named_event.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"

extern char** environ;

namespace chanmgr_testing {
namespace {

struct ProcessInstance {
  pid_t owner;  // a forked child that exits must not clean up its parent's instance
  std::string name;
  std::string root;     // mkdtemp folder of this process
  std::string runtime;  // root/run
  int fixtures = 0;
};

void RemoveShmObjects(const std::string& instance, bool onlyManager) {
  std::string prefix = "qr." + instance + ".";
  DIR* d = opendir("/dev/shm");
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.rfind(prefix, 0) != 0) continue;
    if (onlyManager && n.find("chanmgr") == std::string::npos) continue;
    shm_unlink(("/" + n).c_str());
  }
  closedir(d);
}

ProcessInstance& Process() {
  static ProcessInstance* p = [] {
    auto* pi = new ProcessInstance;
    pi->owner = getpid();
    char tmpl[] = "/tmp/qrtest-XXXXXX";
    pi->root = mkdtemp(tmpl) ? tmpl : "/tmp";
    pi->runtime = pi->root + "/run";
    std::filesystem::create_directories(pi->runtime);
    pi->name = "t" + std::to_string(getpid()) + "-" + pi->root.substr(pi->root.size() - 6);
    setenv("QR_INSTANCE", pi->name.c_str(), 1);
    setenv("QR_RUNTIME_DIR", pi->runtime.c_str(), 1);
    std::atexit([] {
      ProcessInstance& me = *p;
      if (getpid() != me.owner) return;
      RemoveShmObjects(me.name, false);
      std::error_code ec;
      std::filesystem::remove_all(me.root, ec);
    });
    return pi;
  }();
  return *p;
}

// Set up when the program starts, before any test can make a platform call that reads the
// instance (the platform keeps the first name it reads).
const bool g_processInstanceReady = (Process(), true);

}  // namespace

const std::string& PrivateInstance::InstanceName() { return Process().name; }
const std::string& PrivateInstance::RuntimeDir() { return Process().runtime; }

PrivateInstance::PrivateInstance(const InstanceOptions& options) {
  chanmgr::AllowReattach();  // each instance of the process is a new table
  ProcessInstance& p = Process();
  folder_ = p.root + "/i" + std::to_string(++p.fixtures);
  std::filesystem::create_directories(folder_);
  WriteSettings(options);
  std::string bin = std::string(QR_BIN_DIR) + "/chanmgrd";
  char* argv[] = {const_cast<char*>(bin.c_str()), const_cast<char*>("--config"),
                  const_cast<char*>(settings_.c_str()), nullptr};
  if (posix_spawn(&pid_, bin.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  ready_ = pid_ > 0 && WaitReady();
}

PrivateInstance::~PrivateInstance() {
  Stop();
  RemoveShmObjects(Process().name, true);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

void PrivateInstance::WriteSettings(const InstanceOptions& o) {
  settings_ = folder_ + "/chanmgrd.ini";
  std::ofstream f(settings_);
  f << "[Table]\nMaxVar=" << o.maxVar << "\nSweepPeriod=" << o.sweepPeriod << "\n"
    << "[Events]\nPeriod500=" << o.period500 << "\nPeriod501=" << o.period501 << "\nPeriod100=" << o.period100
    << "\n"
    << "[Paths]\nPath0=" << folder_ << "/settings\nPath2=" << folder_ << "/regul\nPath3=" << folder_
    << "/prog\nPath7=" << folder_ << "/drivers\n"
    << "[Journal]\nFile=" << folder_ << "/journal.txt\n"
    << o.extraSettings << "\n";
}

bool PrivateInstance::WaitReady() {
  bool ended = false;
  bool ready = plat::testing::WaitUntil([&] {
    int status = 0;
    ended = waitpid(pid_, &status, WNOHANG) == pid_;
    chanmgr::Table* t = chanmgr::Current();
    return ended || (t && t->header->managerPid == pid_);
  });
  if (ended) pid_ = -1;
  return ready && !ended;
}

void PrivateInstance::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int PrivateInstance::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = -1;
  if (plat::testing::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 2000)) {
    pid_ = -1;
    return status;
  }
  Kill();
  return status;
}

std::string PrivateInstance::Journal() const { return plat::testing::ReadBytes(folder_ + "/journal.txt"); }

bool PrivateInstance::TicksPass(int n, int count, uint32_t timeoutMs) const {
  char name[64];
  plat::NamedEvent event = plat::NamedEvent::Open(GetEventString(n, name));
  if (!event.Valid()) return false;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int i = 0; i < count; ++i) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || event.Wait(static_cast<uint32_t>(left.count())) != plat::WaitResult::Signaled)
      return false;
  }
  return true;
}

}  // namespace chanmgr_testing
