// A program started by a test with its standard output on a pipe, read line by line with a
// time-out (or left to the test's own output, or thrown away), and optionally its standard input
// on another pipe that the test writes; or, with Options, its output into a file, in a folder,
// with more environment, in a process group of its own. Killed and reaped on destruction, also
// when the test fails.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace plat::testing {

class ChildProcess {
 public:
  // Where the program's standard output goes. An unread pipe fills up and stops a talkative
  // program: a test that does not read it says so.
  enum class Output { Pipe, Inherit, Discard };

  // Starts argv[0] (a path, or a name looked up on PATH; no shell) with this process's
  // environment.
  explicit ChildProcess(std::vector<std::string> argv, bool withInput = false, Output output = Output::Pipe);

  struct Options {
    std::string outputFile;             // standard output and error appended to it ("": the test's)
    std::string errorFile;              // standard error appended to this file instead
    std::vector<std::string> extraEnv;  // "NAME=value" entries added to this process's environment
    std::string workingDir;             // "": this process's folder
    int standardInput = -1;             // a descriptor of the test given as standard input (-1:
                                        // /dev/null), such as a listening socket
    bool ownGroup = false;              // Kill and Stop also end what it started (lighttpd's CGIs)
  };
  ChildProcess(std::vector<std::string> argv, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0 || exited_; }
  pid_t Pid() const { return pid_; }

  // Writes to the program's standard input (withInput); false when it is closed.
  bool Write(const std::string& bytes);
  // The program reads the end of its input.
  void CloseInput();

  // The next line without its '\n'; "" when none is complete within timeoutMs or the output
  // ended.
  std::string ReadLine(int timeoutMs = 5000);

  // Waits for the end; the exit status as a shell gives it (128 + signal).
  int Wait();
  // The same, or -1 (still running) once timeoutMs has passed.
  int Wait(int timeoutMs);
  // Kills and reaps; the exit status as Wait gives it (not 128 + 9 when it ended before).
  int Kill();
  // Asks it to end (SIGTERM), then kills it after graceMs; the exit status as Wait gives it.
  int Stop(int graceMs = 2000);

 private:
  int Reaped(int status);

  void Signal(int signal);

  pid_t pid_ = -1;
  bool ownGroup_ = false;
  bool exited_ = false;
  int status_ = -1;
  int out_ = -1;
  int in_ = -1;
  std::string buffer_;
};

}  // namespace plat::testing
