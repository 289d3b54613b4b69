#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/thread_queue.h"

extern char** environ;

namespace plat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int StatusToCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool ExecutableFile(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

bool EndsWithExe(std::string_view n) {
  return n.size() > 4 && Cp1252EqualNoCase(n.substr(n.size() - 4), ".exe");
}

// The program "name" in folder: the exact name, the name without ".exe", then either one
// without case.
std::optional<std::string> FindInFolder(const std::string& folder, const std::string& name) {
  std::string prefix = folder.empty() ? "" : (folder.back() == '/' ? folder : folder + "/");
  std::vector<std::string> names{name};
  if (EndsWithExe(name)) names.push_back(name.substr(0, name.size() - 4));
  for (const auto& n : names)
    if (ExecutableFile(prefix + n)) return prefix + n;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  while (const dirent* d = readdir(dir.get())) {
    for (const auto& n : names)
      if (Cp1252EqualNoCase(n, d->d_name) && ExecutableFile(prefix + d->d_name)) return prefix + d->d_name;
  }
  return std::nullopt;
}

std::optional<std::string> ResolveProgram(const std::string& word) {
  std::string p = NativePath(word);
  if (p.empty()) return std::nullopt;
  size_t slash = p.find_last_of('/');
  if (slash != std::string::npos) {
    std::string folder = slash == 0 ? "/" : p.substr(0, slash);
    return FindInFolder(folder, p.substr(slash + 1));
  }
  std::vector<std::string> folders{ModuleDirectory(), "."};
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    folders.emplace_back(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
  }
  for (const auto& f : folders)
    if (!f.empty())
      if (auto found = FindInFolder(f, p)) return found;
  return std::nullopt;
}

// The resolved program and its arguments. As CreateProcess without an application name, an
// unquoted program path that holds blanks is tried piece by piece ("C:\Program Files\Q\a.exe /w"
// tries "C:\Program", then "C:\Program Files\Q\a.exe"); the words after the name found are the
// arguments.
std::optional<std::vector<std::string>> ProgramAndArguments(std::string_view line) {
  std::vector<std::string> args = CommandLineToArgv(line);
  std::optional<std::string> program = ResolveProgram(args[0]);
  size_t end = args[0].size();  // where the name tried last ends in line
  while (!program && !line.empty() && line[0] != '"') {
    size_t next = line.find_first_not_of(" \t", end);
    if (next == std::string_view::npos) return std::nullopt;
    end = std::min(line.find_first_of(" \t", next), line.size());
    program = ResolveProgram(std::string(line.substr(0, end)));
    if (program) args = CommandLineToArgv("x" + std::string(line.substr(end)));
  }
  if (!program) return std::nullopt;
  args[0] = *program;
  return args;
}

// The new process changes folder before it runs the program: a relative program path is made
// absolute first.
std::string Absolute(const std::string& p) {
  if (p[0] == '/') return p;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return p;
  return std::string(cwd) + "/" + p;
}

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

std::vector<std::string> CommandLineToArgv(std::string_view s) {
  std::vector<std::string> argv;
  size_t i = 0;
  std::string word;
  // The program name: no escapes at all.
  if (i < s.size() && s[i] == '"') {
    size_t end = s.find('"', i + 1);
    word = s.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
    i = end == std::string_view::npos ? s.size() : end + 1;
  } else {
    while (i < s.size() && !IsBlank(s[i])) word += s[i++];
  }
  argv.push_back(word);
  while (i < s.size() && IsBlank(s[i])) ++i;
  // The arguments. quotes counts the quote run as CommandLineToArgvW does: odd while quoting.
  word.clear();
  int quotes = 0;
  size_t backslashes = 0;
  bool inWord = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (IsBlank(c) && quotes == 0) {
      if (inWord) argv.push_back(word);
      word.clear();
      inWord = false;
      backslashes = 0;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      word += c;
      ++backslashes;
      continue;
    }
    if (c != '"') {
      word += c;
      backslashes = 0;
      continue;
    }
    word.resize(word.size() - backslashes / 2);
    if (backslashes % 2 == 1) {
      word.back() = '"';
      backslashes = 0;
      continue;
    }
    backslashes = 0;
    ++quotes;
    while (i + 1 < s.size() && s[i + 1] == '"') {
      ++i;
      if (++quotes == 3) {
        word += '"';
        quotes = 0;
      }
    }
    if (quotes == 2) quotes = 0;
  }
  if (inWord) argv.push_back(word);
  return argv;
}

Process::Process(Process&& o) noexcept : pid_(o.pid_), pidfd_(o.pidfd_), exitCode_(o.exitCode_) {
  o.pid_ = -1;
  o.pidfd_ = -1;
}

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    Close();
    pid_ = o.pid_, pidfd_ = o.pidfd_, exitCode_ = o.exitCode_;
    o.pid_ = -1;
    o.pidfd_ = -1;
  }
  return *this;
}

Process::~Process() { Close(); }

void Process::Close() {
  if (pid_ > 0 && exitCode_ == kStillActive) {
    pid_t pid = pid_;
    try {
      std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    } catch (...) {
      // Without a thread the child stays a zombie until this process ends: harmless.
    }
  }
  if (pidfd_ >= 0) close(pidfd_);
  pid_ = -1;
  pidfd_ = -1;
}

bool Process::Wait(uint32_t timeoutMs) {
  if (!Valid()) return true;
  if (exitCode_ != kStillActive) return true;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      exitCode_ = r == pid_ ? StatusToCode(status) : -1;
      return true;
    }
    if (timeoutMs == 0) return false;
    int slice = timeoutMs == kInfinite ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, 1u << 30));
    if (pidfd_ >= 0) {
      pollfd pfd{pidfd_, POLLIN, 0};
      int n = poll(&pfd, 1, slice);
      if (n < 0 && errno != EINTR) return false;
      if (n == 0 && timeoutMs != kInfinite) timeoutMs -= static_cast<uint32_t>(slice);
    } else {
      usleep(1000);
      if (timeoutMs != kInfinite) --timeoutMs;
    }
  }
}

bool Process::StillRunning() { return !Wait(0); }

int Process::ExitCode() {
  Wait(0);
  return exitCode_;
}

bool Process::Kill() {
  if (!StillRunning()) return false;
  kill(pid_, SIGKILL);
  return Wait(kInfinite);
}

Process StartProcess(std::string_view commandLine, std::string_view workingDir, bool inheritHandles) {
  Process proc;
  std::optional<std::vector<std::string>> found = ProgramAndArguments(commandLine);
  if (!found) return proc;
  std::vector<std::string>& args = *found;
  args[0] = Absolute(args[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  std::string dir = NativePath(workingDir);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  if (!inheritHandles) posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  // The child starts with default signal handling and nothing blocked, whatever this process set.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0].c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return proc;
  proc.pid_ = pid;
  proc.pidfd_ = PidfdOpen(pid);
  return proc;
}

const std::string& ModuleFileName() {
  static const std::string name = [] {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }();
  return name;
}

std::string ModuleDirectory() {
  const std::string& f = ModuleFileName();
  size_t slash = f.find_last_of('/');
  return slash == std::string::npos ? "./" : f.substr(0, slash + 1);
}

std::string ModuleBaseName() {
  const std::string& f = ModuleFileName();
  std::string base = f.substr(f.find_last_of('/') + 1);
  size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

int CurrentProcessId() { return static_cast<int>(getpid()); }

std::optional<uint64_t> ProcessStartTime(int pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  std::FILE* f = std::fopen(path, "re");
  if (!f) {
    if (errno == ENOENT || errno == ESRCH) return uint64_t{0};
    return std::nullopt;
  }
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The command name (field 2) may hold spaces and parentheses: fields resume after the last ')'.
  const char* p = std::strrchr(buf, ')');
  char state = 0;
  unsigned long long start = 0;
  if (!p ||
      std::sscanf(p + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                  &state, &start) != 2) {
    return std::nullopt;
  }
  // A zombie has ended; only its exit status is left for its parent.
  return state == 'Z' || state == 'X' || state == 'x' ? 0 : start;
}

bool ProcessMayRun(int pid) { return kill(pid, 0) == 0 || errno == EPERM; }

bool OwnProcessRuns(int pid) { return kill(pid, 0) == 0; }

bool ThreadMayRun(int pid, uint32_t tid) {
  return syscall(SYS_tgkill, pid, static_cast<pid_t>(tid), 0) == 0 || errno != ESRCH;
}

void OnForkInChild(void (*fn)()) { pthread_atfork(nullptr, nullptr, fn); }

void AppendToFileRaw(const char* path, const char* data, size_t size) {
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t w = write(fd, data, size);
  (void)w;
  close(fd);
}

void WriteToStderrRaw(const char* data, size_t size) {
  ssize_t w = write(2, data, size);
  (void)w;
}

bool ReadSecretLine(const char* prompt, std::string* line) {
  bool tty = isatty(STDIN_FILENO);
  termios old{};
  if (tty) {
    std::fprintf(stderr, "%s", prompt);
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= tcflag_t(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  line->clear();
  bool ok = false;
  for (int c; (c = std::getchar()) != EOF;) {
    ok = true;
    if (c == '\n') break;
    line->push_back(static_cast<char>(c));
  }
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return ok;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  return set;
}

}  // namespace

StopRequests::StopRequests() {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // inherited by every thread started afterwards
}

bool StopRequests::Wait(uint32_t timeoutMs) {
  sigset_t set = StopSignals();
  timespec step{static_cast<time_t>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000000L};
  return sigtimedwait(&set, nullptr, &step) > 0;
}

[[noreturn]] void ExitProcess(int code) {
  std::fflush(nullptr);
  RemoveOwnMessageQueues();
  _exit(code);
}

void RestartProgram(const std::vector<std::string>& args) {
  std::fflush(nullptr);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // By its file's name, so that the process keeps its name (ps, /proc/PID/comm); by the running
  // image itself when that file has been removed since.
  execv(ModuleFileName().c_str(), argv.data());
  execv("/proc/self/exe", argv.data());
}

}  // namespace plat
