// Several test "PCs" on one machine for end-to-end tests of the gateway: each is an instance of
// its own (variable manager, runtime and settings folders), with its own computer name and its
// own loopback address 127.0.0.N, so that a real server and a real client meet over TCP + TLS.
// Every PC lists every other in its hosts map. Processes started here are killed when their
// handle goes, also when a test fails.
#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gateway_testing {

class Proc {
 public:
  Proc() = default;
  Proc(Proc&& o) noexcept;
  Proc& operator=(Proc&& o) noexcept;
  ~Proc() { Kill(); }
  bool Valid() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit code once it ended within timeoutMs; -1 otherwise (it keeps running).
  int Wait(int timeoutMs);
  void Kill();
  // Lines to and from a process started with pipes.
  bool WriteLine(const std::string& line);
  bool ReadLine(std::string* line, int timeoutMs);

 private:
  friend class TestPc;
  pid_t pid_ = -1;
  int exit_ = -1;
  int in_ = -1, out_ = -1;
  std::string pending_;
};

class TestPc {
 public:
  // Computer `name` at 127.0.0.<host>, gateway port `port` (the same for every PC of a test).
  TestPc(std::string name, int host, int port);
  ~TestPc();
  TestPc(const TestPc&) = delete;
  TestPc& operator=(const TestPc&) = delete;

  // Writes the hosts map of all PCs (and this one's server settings, extraServerSettings
  // first: they win over the defaults) into pipe.ini.
  void Network(const std::vector<TestPc*>& all, const std::string& extraServerSettings = "");
  // Starts this PC's variable manager with short ticks and waits until its table is ready.
  bool StartManager(int maxVar = 2048, int tickMs = 50);
  void StopManager();
  // A program of build/bin (or test-bin) with this PC's environment; stderr goes to a file of
  // the PC's folder, named after the program (StderrOf), and so does stdout without pipes. Windows and boxes are headless and
  // logged to UiLog() unless env ("NAME=value" entries, which win) says otherwise.
  Proc Start(const std::string& program, const std::vector<std::string>& args = {},
             bool pipes = false, const std::string& stdinText = "",
             const std::vector<std::string>& env = {});
  std::string StderrOf(const std::string& program) const;
  std::string UiLog() const { return folder_ + "/ui.log"; }
  // One command of the agent that plays this PC's programs (started on first use).
  std::string Agent(const std::string& command);
  void StopAgent();
  // Server users and client credential pairs, through the programs' own commands.
  bool AddUser(const std::string& user, const std::string& password);
  bool AddLogin(const std::string& user, const std::string& password);
  // Makes the calling test process this PC for the pipe layer (settings and computer name);
  // call before the process makes its first platform call.
  void BecomeThisPc() const;

  const std::string& Name() const { return name_; }
  const std::string& Address() const { return address_; }
  const std::string& Folder() const { return folder_; }
  std::string ConfigDir() const { return folder_ + "/cfg"; }

 private:
  std::vector<std::string> Env(const std::vector<std::string>& extra) const;
  std::string name_, address_, folder_, instance_;
  int port_;
  Proc manager_, agent_;
};

// A free TCP port on 127.0.0.2 below the ephemeral range, for the PCs of one test.
int FreePort();
// Polls cond every 10 ms until it holds or timeoutMs passed.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs);

}  // namespace gateway_testing
