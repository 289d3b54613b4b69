#include "platform/testing/tool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/testing/wait.h"

extern char** environ;

namespace plat::testing {

pid_t StartTool(const std::string& program, const ToolRun& o, const std::string& uiLog,
                const std::string& outFile, const std::string& workingDir) {
  std::vector<std::string> args = {program};
  args.insert(args.end(), o.args.begin(), o.args.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("QR_UI", 0) != 0 && v.rfind("DISPLAY=", 0) != 0) env.push_back(v);
  }
  if (o.realWindows) {
    env.push_back("QR_UI=fltk");
    env.push_back(std::string("DISPLAY=") + (getenv("DISPLAY") ? getenv("DISPLAY") : ""));
  } else {
    env.push_back("QR_UI=headless");
  }
  env.push_back("QR_UI_LOG=" + uiLog);
  if (o.answers) env.push_back(std::string("QR_UI_ANSWERS=") + o.answers);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (o.fileSizeLimit) {
      rlimit r{o.fileSizeLimit, o.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    signal(SIGXFSZ, o.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
    int fd = o.terminal.empty() ? open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                : open(o.terminal.c_str(), O_WRONLY | O_NOCTTY);
    if (fd >= 0) dup2(fd, 1);
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

int WaitTool(pid_t pid, int timeoutMs) {
  int status = 0;
  if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace plat::testing
