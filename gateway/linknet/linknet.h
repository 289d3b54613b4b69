// The gateway client: mirrors the variables of one remote PC in this PC's table, both ways.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "chanmgr/chanmgr.h"
#include "gateway/link.h"
#include "gateway/linknet/mirror.h"
#include "platform/clock.h"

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

// The reply buffer of the list exchange (a longer list header fails it).
constexpr size_t kListReplyBuffer = 200;

// The link to the remote PC and the mirror it feeds. One exchange on the link at a time: the
// poll thread's changes exchanges (records applied included) and the main thread's set requests.
class Client {
 public:
  // notifyThread receives the change notifications of the mirrors and shared variables.
  Client(std::string remote, gateway::Connector& connector, plat::Clock& clock, uint32_t notifyThread);

  enum class Start { Up, NoPipe, NoResponse };
  // Registers the shared variables, opens the link and applies the list. NoPipe: *error says
  // why the link could not be opened; NoResponse: it opened and the list exchange failed.
  Start Connect(plat::PipeError* error);
  // One signal of the network tick: the second, fourth... run PollChanges. false: link lost.
  bool Tick();
  // The changes exchange, up to kPollAttempts times; a failed attempt closes the link, pauses
  // kRetryPauseMs and opens it again. The records are applied. false when every attempt failed.
  bool PollChanges();
  // Sends the local change of variable index as a set request; a failed one is dropped, and
  // nothing is sent once the link is lost.
  void Forward(int index);

 private:
  std::string remote_;
  gateway::Connector& connector_;
  plat::Clock& clock_;
  Mirror mirror_;
  std::mutex lock_;  // the client lock: one exchange on the link at a time
  std::unique_ptr<gateway::Link> link_;
  bool lost_ = false;
  uint64_t ticks_ = 0;
};

// The whole life of the client after the command line (the link to remote over the network):
// ends the process with its exit code.
[[noreturn]] void Run(const std::string& remote, bool french);

// The error box alone (start-up failures before "CloseAll" is known), then the exit.
[[noreturn]] void ShowBoxAndExit(const std::string& text, const std::string& caption, int code);

}  // namespace linknet
