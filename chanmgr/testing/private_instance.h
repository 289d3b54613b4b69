// A private variable manager for tests: starts build/bin/chanmgrd on a settings file of its own
// with short event periods, on an instance name private to this test process. A program that
// links this library gets QR_INSTANCE and QR_RUNTIME_DIR set in its environment as it starts
// (before any platform call reads them), so children started later inherit the instance; every
// PrivateInstance of the process uses that instance (one at a time). The destructor stops
// chanmgrd and removes the manager's shared-memory objects and the settings folder; the
// process's runtime folder and remaining objects of the instance go when it exits.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace chanmgr_testing {

struct InstanceOptions {
  int maxVar = 1024;
  int period500 = 50;    // driver cycle event, ms
  int period501 = 50;    // network tick event, ms
  int period100 = 20;    // fast tick event (ramps advance at it), ms
  int sweepPeriod = 50;  // dead-module sweep, ms
  // More lines for the settings file (ini text), appended as they stand.
  std::string extraSettings;
};

class PrivateInstance {
 public:
  explicit PrivateInstance(const InstanceOptions& options = {});
  ~PrivateInstance();
  PrivateInstance(const PrivateInstance&) = delete;
  PrivateInstance& operator=(const PrivateInstance&) = delete;

  // chanmgrd runs and its table is ready (the constructor waits up to 20 s for it: a loaded
  // machine may be slow to start it).
  bool Ready() const { return ready_; }
  pid_t Pid() const { return pid_; }
  // Fresh folder of this instance: the settings file, the path folders, the journal.
  const std::string& Folder() const { return folder_; }
  const std::string& SettingsFile() const { return settings_; }
  // The manager's journal as it stands.
  std::string Journal() const;

  // Ends chanmgrd with SIGTERM and gives its wait status (-1 when it was not running).
  int Stop();
  // Kills chanmgrd (SIGKILL, as a crash would) and reaps it.
  void Kill();

  // Waits for count signals of event n (500, 501 or 100; see GetEventString) after the call:
  // chanmgrd signals before it does the tick's work, so that work has been done at least
  // count - 1 times since. false when the event is not there or timeoutMs passed first.
  bool TicksPass(int n, int count, uint32_t timeoutMs = 20000) const;

  // The instance name and runtime folder of this test process.
  static const std::string& InstanceName();
  static const std::string& RuntimeDir();

 private:
  void WriteSettings(const InstanceOptions& options);
  bool WaitReady();

  std::string folder_;
  std::string settings_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace chanmgr_testing
