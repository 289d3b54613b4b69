#include "gateway/testing/multi_pc.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

extern char** environ;

namespace gateway_testing {

Proc::Proc(Proc&& o) noexcept { *this = std::move(o); }

Proc& Proc::operator=(Proc&& o) noexcept {
  if (this != &o) {
    Kill();
    pid_ = o.pid_;
    exit_ = o.exit_;
    in_ = o.in_;
    out_ = o.out_;
    pending_ = std::move(o.pending_);
    o.pid_ = -1;
    o.in_ = o.out_ = -1;
  }
  return *this;
}

bool Proc::Running() { return Wait(0) == -1 && pid_ > 0; }

int Proc::Wait(int timeoutMs) {
  for (int waited = 0; pid_ > 0; waited += 5) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (waited >= timeoutMs) return -1;
    usleep(5000);
  }
  return exit_;
}

void Proc::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  for (int* fd : {&in_, &out_})
    if (*fd >= 0) close(*fd), *fd = -1;
}

bool Proc::WriteLine(const std::string& line) {
  std::string l = line + "\n";
  return in_ >= 0 && write(in_, l.data(), l.size()) == ssize_t(l.size());
}

bool Proc::ReadLine(std::string* line, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      *line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return true;
    }
    int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count());
    pollfd p{out_, POLLIN, 0};
    if (out_ < 0 || left <= 0 || poll(&p, 1, left) <= 0) return false;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    pending_.append(buf, size_t(n));
  }
}

TestPc::TestPc(std::string name, int host, int port)
    : name_(std::move(name)), address_("127.0.0." + std::to_string(host)), port_(port) {
  char tmpl[] = "/tmp/qr-gwpc-XXXXXX";
  folder_ = mkdtemp(tmpl) ? tmpl : "/tmp";
  instance_ = "gw" + std::to_string(getpid()) + "-" + name_;
  for (const char* sub : {"/run", "/cfg", "/settings", "/regul", "/prog", "/drivers"})
    mkdir((folder_ + sub).c_str(), 0700);
}

TestPc::~TestPc() {
  agent_.Kill();
  StopManager();
  std::string prefix = "qr." + instance_ + ".";
  if (DIR* d = opendir("/dev/shm")) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
        shm_unlink((std::string("/") + e->d_name).c_str());
    closedir(d);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::vector<std::string> TestPc::Env(const std::vector<std::string>& extra) const {
  std::vector<std::string> own{"QR_INSTANCE=" + instance_,
                               "QR_RUNTIME_DIR=" + folder_ + "/run",
                               "QR_CONFIG_DIR=" + ConfigDir(),
                               "QR_COMPUTERNAME=" + name_,
                               "QR_UI=headless",
                               "QR_UI_LOG=" + UiLog()};
  own.insert(own.begin(), extra.begin(), extra.end());  // the first of a name wins below
  auto key = [](const std::string& v) { return v.substr(0, v.find('=') + 1); };
  std::vector<std::string> env;
  auto taken = [&](const std::string& v) {
    for (const std::string& e : env)
      if (key(e) == key(v)) return true;
    return false;
  };
  for (const std::string& v : own)
    if (!taken(v)) env.push_back(v);
  for (char** e = environ; *e; ++e)
    if (!taken(*e)) env.push_back(*e);
  return env;
}

void TestPc::BecomeThisPc() const {
  setenv("QR_CONFIG_DIR", ConfigDir().c_str(), 1);
  setenv("QR_COMPUTERNAME", name_.c_str(), 1);
}

void TestPc::Network(const std::vector<TestPc*>& all, const std::string& extraServerSettings) {
  std::ofstream ini(ConfigDir() + "/pipe.ini");
  ini << "[Hosts]\n";
  for (const TestPc* pc : all) ini << pc->name_ << "=" << pc->address_ << ":" << port_ << "\n";
  // The first of a key wins: the extra settings go before the defaults. A log-on may be slow
  // on a busy machine, so its time limit stays generous unless a test says otherwise.
  ini << "[Server]\n"
      << extraServerSettings << "Listen=" << address_ << ":" << port_
      << "\nLogonTimeoutMs=10000\nFailDelayMs=50\n"
      << "[Client]\nConnectTimeoutMs=2000\nIoTimeoutMs=5000\n";
}

bool TestPc::StartManager(int maxVar, int tickMs) {
  std::string ini = folder_ + "/chanmgrd.ini";
  std::ofstream(ini) << "[Table]\nMaxVar=" << maxVar << "\nSweepPeriod=50\n"
                     << "[Events]\nPeriod500=" << tickMs << "\nPeriod501=" << tickMs
                     << "\nPeriod100=20\n[Paths]\nPath0=" << folder_ << "/settings\nPath2=" << folder_
                     << "/regul\nPath3=" << folder_ << "/prog\nPath7=" << folder_
                     << "/drivers\n[Journal]\nFile=" << folder_ << "/journal.txt\n";
  manager_ = Start("chanmgrd", {"--config", ini});
  // Ready once a fresh agent finds the table (one that started too early is replaced).
  return WaitUntil(
      [&] {
        if (Agent("maxvar") == std::to_string(maxVar)) return true;
        agent_.Kill();
        return false;
      },
      30000);
}

void TestPc::StopManager() {
  if (!manager_.Valid()) return;
  agent_.Kill();
  kill(manager_.pid_, SIGTERM);
  if (manager_.Wait(3000) < 0) manager_.Kill();
}

Proc TestPc::Start(const std::string& program, const std::vector<std::string>& args, bool pipes,
                   const std::string& stdinText, const std::vector<std::string>& extraEnv) {
  std::string bin = std::string(QR_GATEWAY_BIN_DIR) + "/" + program;
  if (access(bin.c_str(), X_OK) != 0) bin = std::string(QR_GATEWAY_TEST_BIN_DIR) + "/" + program;
  std::vector<std::string> argv{bin};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> av, ev;
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  std::vector<std::string> env = Env(extraEnv);
  for (auto& e : env) ev.push_back(e.data());
  ev.push_back(nullptr);
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  bool needIn = pipes || !stdinText.empty();
  if (needIn && pipe2(in, O_CLOEXEC) != 0) return Proc{};
  if (pipes && pipe2(out, O_CLOEXEC) != 0) return Proc{};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (needIn) posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  // Output never goes to the test's own: a program (or one it starts) that outlives the test
  // would keep ctest's pipe open and the finished test would count as timed out.
  std::string stdoutFile = folder_ + "/" + program + ".stdout";
  if (pipes)
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::string err = StderrOf(program);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  Proc p;
  if (posix_spawn(&p.pid_, bin.c_str(), &fa, nullptr, av.data(), ev.data()) != 0) p.pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  if (needIn) {
    close(in[0]);
    p.in_ = in[1];
    if (!stdinText.empty()) {
      p.WriteLine(stdinText);
      close(p.in_);
      p.in_ = -1;
    }
  }
  if (pipes) {
    close(out[1]);
    p.out_ = out[0];
  }
  return p;
}

std::string TestPc::StderrOf(const std::string& program) const { return folder_ + "/" + program + ".stderr"; }

std::string TestPc::Agent(const std::string& command) {
  if (!agent_.Running()) agent_ = Start("gw_agent", {}, true);
  std::string reply;
  if (!agent_.WriteLine(command) || !agent_.ReadLine(&reply, 10000)) return "";
  return reply;
}

void TestPc::StopAgent() { agent_.Kill(); }

bool TestPc::AddUser(const std::string& user, const std::string& password) {
  return Start("Linkserv", {"--add-user", user}, false, password).Wait(30000) == 0;
}

bool TestPc::AddLogin(const std::string& user, const std::string& password) {
  return Start("Linknet", {"--add-login", user}, false, password).Wait(30000) == 0;
}

namespace {

// The lowest port the system hands out to sockets bound to port 0 (clients of every test).
int EphemeralLow() {
  int low = 32768;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
  return low;
}

}  // namespace

int FreePort() {
  // Below the ephemeral range: a client socket of another test, bound to a test PC's address
  // and port 0, can never take the port from a server that is about to listen on it.
  const int high = EphemeralLow() - 1, low = std::max(1024, high - 16000);
  std::minstd_rand pick(uint32_t(getpid()) * 2654435761u ^
                        uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int tries = 0; tries < 200; ++tries) {
    int port = low + int(pick() % uint32_t(high - low + 1));
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (free) return port;
  }
  return 0;
}

}  // namespace gateway_testing
