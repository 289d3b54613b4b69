#include "platform/testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace plat::testing {

ChildProcess::ChildProcess(std::vector<std::string> argv, bool withInput, Output output) {
  int out[2] = {-1, -1};
  int input[2] = {-1, -1};
  if (output == Output::Pipe && pipe2(out, O_CLOEXEC) != 0) return;
  if (withInput && pipe2(input, O_CLOEXEC) != 0) {
    if (out[0] >= 0) close(out[0]);
    if (out[1] >= 0) close(out[1]);
    return;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (output == Output::Pipe) posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  if (output == Output::Discard) posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (withInput) posix_spawn_file_actions_adddup2(&fa, input[0], 0);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  if (posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  if (out[1] >= 0) close(out[1]);
  out_ = out[0];
  if (withInput) close(input[0]);
  in_ = input[1];
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const Options& o) : ownGroup_(o.ownGroup) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (const std::string& e : o.extraEnv) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (o.standardInput >= 0) {
    posix_spawn_file_actions_adddup2(&fa, o.standardInput, 0);
  } else {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  }
  if (!o.outputFile.empty()) {
    posix_spawn_file_actions_addopen(&fa, 1, o.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  }
  if (!o.errorFile.empty()) {
    posix_spawn_file_actions_addopen(&fa, 2, o.errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  }
  if (!o.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, o.workingDir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (ownGroup_) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  if (posix_spawnp(&pid_, args[0], &fa, &attr, args.data(), env.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
}

ChildProcess::~ChildProcess() {
  CloseInput();
  Kill();
  if (out_ >= 0) close(out_);
}

bool ChildProcess::Write(const std::string& bytes) {
  for (size_t done = 0; in_ >= 0 && done < bytes.size();) {
    ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return in_ >= 0;
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

std::string ChildProcess::ReadLine(int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{out_, POLLIN, 0};
    if (out_ < 0 || left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof(chunk));
    if (n <= 0) return "";
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

int ChildProcess::Reaped(int status) {
  if (ownGroup_) kill(-pid_, SIGKILL);  // what it left running in its group
  pid_ = -1;
  exited_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return status_;
  int status = 0;
  waitpid(pid_, &status, 0);
  return Reaped(status);
}

int ChildProcess::Wait(int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) return Reaped(status);
    if (std::chrono::steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status_;
}

void ChildProcess::Signal(int signal) { kill(ownGroup_ ? -pid_ : pid_, signal); }

int ChildProcess::Kill() {
  if (pid_ <= 0) return status_;
  Signal(SIGKILL);
  return Wait();
}

int ChildProcess::Stop(int graceMs) {
  if (pid_ <= 0) return status_;
  Signal(SIGTERM);
  int status = Wait(graceMs);
  return status != -1 ? status : Kill();
}

}  // namespace plat::testing
