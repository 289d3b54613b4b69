// The gateway client: mirrors the variables of one remote PC in this PC's table, both ways.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"

namespace linknet {

// Exit codes.
constexpr int kExitDone = 0;    // no remote computer, or "CloseAll"
constexpr int kExitNoLink = 1;  // the link could not be set up
constexpr int kExitLinkLost = 10;
constexpr int kExitManagerEnded = 1;  // no variable manager at start, or it ended while the client ran

constexpr int kPollAttempts = 21;
constexpr uint32_t kRetryPauseMs = 800;
constexpr uint32_t kCloseAllDelayMs = 10000;
constexpr size_t kMaxRemoteName = 119;

// The remote computer named by the whole command line (program path included): the text after
// "LINKNET=" up to the first " /" or the end; else the text after the first two backslashes up
// to the next backslash or the end. "" when neither is there. At most 119 characters.
std::string RemoteFromCommandLine(const std::string& commandLine);

enum class Text { NoRemote, NoEnvironment, CannotConnect, NoResponse, LinkLost };
// The message texts (cp1252), French when the language is "fr" in any case.
const char* MessageText(Text t, bool french);
bool IsFrench(const char* lang);

// An equipment command variable: four characters, then ".Command".
bool IsCommandName(const char* name);

}  // namespace linknet

#include <atomic>
#include <mutex>

#include "platform/named_event.h"
#include "platform/pipe.h"

namespace linknet {

class Client {
 public:
  Client(std::string remote, bool french);
  // The whole life of the client after the command line: gives the exit code.
  [[noreturn]] void Run();

 private:
  bool Connect();
  void RegisterShared();
  void ApplyListRecord(const VarRecord& rec);
  void ApplyChangeRecord(const VarRecord& rec);
  void PollThread();
  void PollChanges();
  [[noreturn]] void MessageLoop();
  // The error box (through the dialog layer): "CloseAll" is set 10 s later even when nobody
  // answers, and again when the box closes; then the process ends with code.
  [[noreturn]] void ShowLinkError(const std::string& text, int code);
  void WriteCloseAll();

  std::string remote_;
  bool french_;
  std::mutex lock_;                   // the client lock: one exchange on the pipe at a time
  std::atomic<bool> failing_{false};  // the error box of a failure is up
  plat::Pipe pipe_;
  uint32_t mainThread_ = 0;
  int closeAll_ = -1, testNetServ_ = -1;
  plat::NamedEvent tick_;
};

// The error box alone (start-up failures before "CloseAll" is known), then the exit.
[[noreturn]] void ShowBoxAndExit(const std::string& text, const std::string& caption, int code);

}  // namespace linknet
