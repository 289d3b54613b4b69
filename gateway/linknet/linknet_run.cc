// The gateway client's process: its control variables, the poll thread on the network tick, the
// message loop that forwards local changes, and the error box that closes the installation.
#include <atomic>
#include <string>
#include <thread>

#include "gateway/linknet/linknet.h"
#include "platform/clock.h"
#include "platform/named_event.h"
#include "platform/process.h"
#include "platform/thread_queue.h"
#include "ui/message_box.h"

namespace linknet {

namespace {

// The error box, and its text in the journal for whoever reads it later.
void ShowBox(const std::string& text, const std::string& caption) {
  std::string line = "Linknet [" + caption + "] " + text;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  AddJournal(1, line.c_str(), false);
  ui::MessageBox(nullptr, text, caption, ui::mb::IconStop | ui::mb::SetForeground | ui::mb::Topmost);
}

class Process {
 public:
  Process(std::string remote, bool french) : remote_(std::move(remote)), french_(french) {}
  [[noreturn]] void Run();

 private:
  void PollThread(Client& client);
  [[noreturn]] void MessageLoop(Client& client);
  // The error box (through the dialog layer): "CloseAll" is set 10 s later even when nobody
  // answers, and again when the box closes; then the process ends with code.
  [[noreturn]] void ShowLinkError(const std::string& text, int code);
  void WriteCloseAll();
  void WriteTestNetServ(float value);

  std::string remote_;
  bool french_;
  std::atomic<bool> failing_{false};  // the error box of a failure is up
  int closeAll_ = -1, testNetServ_ = -1;
  plat::NamedEvent tick_;
};

void Process::WriteCloseAll() {
  if (closeAll_ < 0) return;
  float one = 1.0f;
  SetV(closeAll_, &one, true, 0, 0);
}

void Process::WriteTestNetServ(float value) {
  if (testNetServ_ >= 0) SetV(testNetServ_, &value, true, 0, 0);
}

void Process::ShowLinkError(const std::string& text, int code) {
  failing_ = true;  // the "CloseAll" written below comes back: the failure's code stands
  // Nobody may be there to answer: the installation closes 10 s after the failure anyway.
  std::thread([this] {
    plat::Sleep(kCloseAllDelayMs);
    WriteCloseAll();
  }).detach();
  ShowBox(text, remote_);
  WriteCloseAll();
  plat::ExitProcess(code);
}

// The tick event fails once the variable manager has ended: nothing is left to mirror into.
void Process::PollThread(Client& client) {
  while (tick_.Wait() == plat::WaitResult::Signaled)
    if (!client.Tick()) ShowLinkError(remote_ + MessageText(Text::LinkLost, french_), kExitLinkLost);
  SetError("Linknet: the variable manager ended", true);
  plat::ExitProcess(kExitManagerEnded);
}

void Process::MessageLoop(Client& client) {
  plat::Msg msg{};
  while (plat::GetMessage(&msg) > 0) {
    if (msg.message != kMsgChange) continue;
    int index = int(msg.wParam);
    // Before the client lock: the poll thread may hold it through its reconnect attempts.
    if (index == closeAll_) {
      if (!failing_) plat::ExitProcess(kExitDone);
      continue;
    }
    client.Forward(index);
  }
  plat::ExitProcess(kExitDone);
}

void Process::Run() {
  closeAll_ = OpenV("CloseAll");
  testNetServ_ = OpenV("TestNetServ");
  char event[64] = "";
  tick_ = plat::NamedEvent::Open(GetEventString(501, event));
  // Without its variable manager it cannot run at all: a failure, not a normal end.
  if (!tick_.Valid()) ShowLinkError(MessageText(Text::NoEnvironment, french_), kExitManagerEnded);
  plat::EnsureMessageQueue();
  // Watched before the link is set up, so that a change made meanwhile waits in the queue.
  if (closeAll_ >= 0) SetVNotify(closeAll_, true, nullptr);
  std::unique_ptr<gateway::Connector> connector = gateway::PipeConnector(kListReplyBuffer);
  Client client(remote_, *connector, plat::SystemClock(), plat::GetCurrentThreadId());
  plat::PipeError why = plat::PipeError::None;
  Client::Start start = client.Connect(&why);
  if (start == Client::Start::Up) {
    WriteTestNetServ(0.0f);
    if (testNetServ_ >= 0) CloseV(testNetServ_, true);
    // Run never returns: client lives as long as the process.
    std::thread([this, &client] { PollThread(client); }).detach();
    MessageLoop(client);
  }
  WriteTestNetServ(1.0f);
  std::string text = remote_;
  if (start == Client::Start::NoPipe) {
    text += MessageText(Text::CannotConnect, french_);
    if (why != plat::PipeError::FileNotFound)
      text += "\r\n\r\n" + plat::PipeErrorText(why, french_).substr(0, 400);
  } else {
    text += MessageText(Text::NoResponse, french_);
  }
  ShowLinkError(text, kExitNoLink);
}

}  // namespace

void ShowBoxAndExit(const std::string& text, const std::string& caption, int code) {
  ShowBox(text, caption);
  plat::ExitProcess(code);
}

void Run(const std::string& remote, bool french) { Process(remote, french).Run(); }

}  // namespace linknet
