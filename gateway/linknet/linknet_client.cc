// The gateway client's link: the list at start, the changes polls with their reconnect attempts,
// and the forwarding of local changes.
#include <string>
#include <vector>

#include "gateway/gateway.h"
#include "gateway/linknet/linknet.h"
#include "platform/threads.h"

namespace linknet {

Client::Client(std::string remote, gateway::Connector& connector, plat::Clock& clock, uint32_t notifyThread)
    : remote_(std::move(remote)), connector_(connector), clock_(clock), mirror_(notifyThread) {}

Client::Start Client::Connect(plat::PipeError* error) {
  std::lock_guard<std::mutex> lock(lock_);
  mirror_.RegisterShared();
  link_ = connector_.Open(remote_, error);
  if (!link_) return Start::NoPipe;
  std::vector<VarRecord> records;
  int session = 0;
  if (!link_->List(&records, &session)) return Start::NoResponse;
  for (const VarRecord& rec : records) mirror_.ApplyList(rec);
  return Start::Up;
}

bool Client::Tick() { return ++ticks_ % 2 != 0 || PollChanges(); }

bool Client::PollChanges() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<VarRecord> records;
  for (int attempt = 1;; ++attempt) {
    if (link_ && link_->Changes(&records) >= 0) break;
    if (attempt == kPollAttempts) {
      lost_ = true;  // nothing more goes to the server: the process ends on the link-lost box
      return false;
    }
    link_.reset();
    clock_.SleepMs(kRetryPauseMs);
    plat::PipeError why = plat::PipeError::None;
    link_ = connector_.Open(remote_, &why);
  }
  plat::SetCurrentThreadPriority(plat::ThreadPriority::AboveNormal);
  for (const VarRecord& rec : records) mirror_.ApplyChange(rec);
  plat::SetCurrentThreadPriority(plat::ThreadPriority::Normal);
  return true;
}

void Client::Forward(int index) {
  std::lock_guard<std::mutex> lock(lock_);
  std::string request;
  if (link_ && !lost_ && gateway::FormatSetRequest(index, &request, 0)) link_->Set(request);
}

}  // namespace linknet
