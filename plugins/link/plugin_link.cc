#include "plugins/link/plugin_link.h"

#include <cstdlib>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "platform/clock.h"
#include "plugins/link/exchange_text.h"

namespace plugins {
namespace {

class ChanmgrVar : public ExchangeVar {
 public:
  explicit ChanmgrVar(int handle) : handle_(handle) {}
  int Read(char* buffer, int size) override { return GetV(handle_, buffer, size); }
  void Write(const std::string& text) override { SetV(handle_, text.c_str(), true, 0.0f, 0); }
  bool Exists() override { return SearchV(kExchangeVariable) >= 0; }
  void Sleep(uint32_t ms) override { plat::Sleep(ms); }

 private:
  int handle_;
};

}  // namespace

std::unique_ptr<ExchangeVar> OpenEditorVariable() {
  int handle = OpenV(kExchangeVariable);
  if (handle < 0) std::exit(0);
  return std::make_unique<ChanmgrVar>(handle);
}

void PlugInLink::ReadAnswer() {
  std::vector<char> buffer(static_cast<size_t>(readSize_) + 1, '\0');
  int result = var_.Read(buffer.data(), readSize_);
  if (result == 3) std::exit(0);
  buffer[static_cast<size_t>(readSize_)] = '\0';
  answer_ = buffer.data();
}

void PlugInLink::Write(std::string_view request) {
  if (!unread_.empty()) {
    // The editor has not been seen taking the previous request: give it the time it would
    // have had if that request had been waited for.
    for (int i = 0; i < kPolls; ++i) {
      ReadAnswer();
      if (answer_ != unread_) break;
      var_.Sleep(2);
    }
    unread_.clear();
  }
  var_.Write(std::string(request));
}

bool PlugInLink::Exchange(std::string_view request) {
  answer_ = std::string(request);
  Write(request);
  var_.Sleep(0);
  for (int i = 0; i < kPolls; ++i) {
    ReadAnswer();
    if (answer_ != request) return true;
    var_.Sleep(1);
  }
  return false;
}

void PlugInLink::PostRequest(std::string_view request) {
  Write(request);
  unread_ = std::string(request);
}

// The waits below are the caller's wait for its own request: whatever they end with, that
// request is not waited for again before the next write.
void PlugInLink::WaitCleared() {
  unread_.clear();
  for (int i = 0; i < kPolls; ++i) {
    var_.Sleep(2);
    ReadAnswer();
    if (answer_.empty()) return;
  }
}

bool PlugInLink::WaitSegmentAnswer(float* value, long* duration) {
  unread_.clear();
  for (int i = 0; i < kPolls; ++i) {
    var_.Sleep(2);
    ReadAnswer();
    auto v = FindFloat(answer_, "val=");
    if (!v) continue;
    *value = *v;
    if (auto d = FindLong(answer_, "duree=")) {
      *duration = *d;
      return true;
    }
  }
  return false;
}

bool PlugInLink::WaitLoopAnswer() {
  unread_.clear();
  for (int i = 0; i < kPolls; ++i) {
    var_.Sleep(2);
    ReadAnswer();
    if (FindRest(answer_, "count=")) return true;
  }
  return false;
}

void PlugInLink::ExitIfGone() {
  if (!var_.Exists()) std::exit(0);
}

}  // namespace plugins
