// The gateway client's start-up, list and changes exchanges, and forwarding of local changes.

#include <cstdio>
#include <cstring>
#include <thread>

#include "gateway/gateway.h"
#include "gateway/linknet/linknet.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/thread_queue.h"
#include "platform/threads.h"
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

bool SharedFlag(int index) { return index >= 0 && index < GetMAXVAR() && GetPtrVar()[index].shared != 0; }

}  // namespace

void ShowBoxAndExit(const std::string& text, const std::string& caption, int code) {
  ShowBox(text, caption);
  plat::ExitProcess(code);
}

Client::Client(std::string remote, bool french) : remote_(std::move(remote)), french_(french) {}

void Client::WriteCloseAll() {
  if (closeAll_ < 0) return;
  float one = 1.0f;
  SetV(closeAll_, &one, true, 0, 0);
}

void Client::ShowLinkError(const std::string& text, int code) {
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

void Client::RegisterShared() {
  std::vector<int> shared;
  if (Access()) {
    const VarRecord* rows = GetPtrVar();
    for (int i = 0, n = GetMAXVAR(); i < n; ++i)
      if (rows[i].name[0] && rows[i].shared) shared.push_back(i);
    Release();
  }
  for (int i : shared) {
    OpenVn(i);
    SetVNotify(i, true, nullptr);
    DisableAutoNotify(i, nullptr);
  }
}

void Client::ApplyListRecord(const VarRecord& rec) {
  std::string name = gateway::FieldName(rec.name);
  if (name.empty() || name[0] == '~') return;
  int index = CreateV(name.c_str(), rec.type, false);
  if (IsCommandName(name.c_str())) {
    if (index >= 0) LockV(index, false);
    return;
  }
  if (index >= 0) {
    gateway::CopyRecordIn(index, rec, &mainThread_, true);
    return;
  }
  index = SearchV(name.c_str());
  if (SharedFlag(index) && gateway::RecordValueDiffers(index, rec)) gateway::WriteRecordValue(index, rec);
}

void Client::ApplyChangeRecord(const VarRecord& rec) {
  std::string name = gateway::FieldName(rec.name);
  bool removed = rec.transportFlags & gateway::kFlagRemoved;
  bool renamed = rec.transportFlags & gateway::kFlagRenamed;
  int index = SearchV(name.c_str());
  if (index < 0 && renamed) {
    index = SearchV(gateway::FieldName(rec.formerName).c_str());
  } else if (index < 0 && !removed && !name.empty() && name[0] != '~') {
    // A variable that went away is not made again here.
    index = CreateV(name.c_str(), rec.type, false);
  }
  if (index < 0) return;
  if (!IsModuleCreateVar(index)) {
    if (SharedFlag(index) && gateway::RecordValueDiffers(index, rec)) gateway::WriteRecordValue(index, rec);
    return;
  }
  if (removed) {
    CloseV(index, true);
    return;
  }
  if (IsCommandName(name.c_str())) {
    LockV(index, false);
    return;
  }
  // A renamed mirror follows through the manager, so that its name index stays right.
  if (renamed && !plat::Cp1252EqualNoCase(GetNameV(index), name)) RenameV(index, name.c_str());
  gateway::CopyRecordIn(index, rec, &mainThread_, true);
}

bool Client::Connect() {
  std::vector<VarRecord> records;
  int session = 0;
  pipe_ = gateway::OpenGatewayPipe(remote_);
  if (!pipe_.Valid() || !gateway::ListExchange(pipe_, 200, &records, &session)) return false;
  for (const VarRecord& rec : records) ApplyListRecord(rec);
  return true;
}

void Client::PollChanges() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<VarRecord> records;
  for (int attempt = 1;; ++attempt) {
    if (pipe_.Valid() && gateway::ChangesExchange(pipe_, &records) >= 0) break;
    if (attempt == kPollAttempts)
      ShowLinkError(remote_ + MessageText(Text::LinkLost, french_), kExitLinkLost);
    pipe_.Close();
    plat::Sleep(kRetryPauseMs);
    pipe_ = gateway::OpenGatewayPipe(remote_);
  }
  plat::SetCurrentThreadPriority(plat::ThreadPriority::AboveNormal);
  for (const VarRecord& rec : records) ApplyChangeRecord(rec);
  plat::SetCurrentThreadPriority(plat::ThreadPriority::Normal);
}

// The tick event fails once the variable manager has ended: nothing is left to mirror into.
void Client::PollThread() {
  for (uint64_t ticks = 1;; ++ticks) {
    if (tick_.Wait() != plat::WaitResult::Signaled) break;
    if (ticks % 2 == 0) PollChanges();
  }
  SetError("Linknet: the variable manager ended", true);
  plat::ExitProcess(kExitManagerEnded);
}

void Client::MessageLoop() {
  plat::Msg msg{};
  while (plat::GetMessage(&msg) > 0) {
    if (msg.message != kMsgChange) continue;
    int index = int(msg.wParam);
    // Before the client lock: the poll thread may hold it through its reconnect attempts.
    if (index == closeAll_) {
      if (!failing_) plat::ExitProcess(kExitDone);
      continue;
    }
    std::lock_guard<std::mutex> lock(lock_);
    std::string request;
    if (gateway::FormatSetRequest(index, &request, 0)) gateway::SendSetRequest(pipe_, request);
  }
  plat::ExitProcess(kExitDone);
}

void Client::Run() {
  closeAll_ = OpenV("CloseAll");
  testNetServ_ = OpenV("TestNetServ");
  char event[64] = "";
  tick_ = plat::NamedEvent::Open(GetEventString(501, event));
  // Without its variable manager it cannot run at all: a failure, not a normal end.
  if (!tick_.Valid()) ShowLinkError(MessageText(Text::NoEnvironment, french_), kExitManagerEnded);
  plat::EnsureMessageQueue();
  mainThread_ = plat::GetCurrentThreadId();
  // Watched before the link is set up, so that a change made meanwhile waits in the queue.
  if (closeAll_ >= 0) SetVNotify(closeAll_, true, nullptr);
  RegisterShared();
  if (Connect()) {
    if (testNetServ_ >= 0) {
      float zero = 0;
      SetV(testNetServ_, &zero, true, 0, 0);
      CloseV(testNetServ_, true);
    }
    std::thread([this] { PollThread(); }).detach();
    MessageLoop();
  }
  if (testNetServ_ >= 0) {
    float one = 1.0f;
    SetV(testNetServ_, &one, true, 0, 0);
  }
  std::string text = remote_;
  if (!pipe_.Valid()) {
    text += MessageText(Text::CannotConnect, french_);
    if (pipe_.LastError() != plat::PipeError::FileNotFound)
      text += "\r\n\r\n" + plat::PipeErrorText(pipe_.LastError(), french_).substr(0, 400);
  } else {
    text += MessageText(Text::NoResponse, french_);
  }
  ShowLinkError(text, kExitNoLink);
}

}  // namespace linknet
