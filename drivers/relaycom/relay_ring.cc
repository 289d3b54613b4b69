#include "drivers/relaycom/relay_ring.h"

namespace relaycom {

RelayRing::RelayRing(int channels, const RelayTiming& timing, Send send)
    : channels_(static_cast<size_t>(channels)), timing_(timing), send_(std::move(send)) {}

bool RelayRing::ApplyParams(int channel, std::string_view text) {
  auto p = ParseRelayParams(text);
  if (!p) return false;
  std::lock_guard lock(mutex_);
  RelayChannel& c = channels_.at(static_cast<size_t>(channel));
  c.request = p->request;
  c.pattern = p->pattern;
  c.state = c.errors = c.retry = 0;
  for (const RelayChannel& each : channels_)
    if (each.request.empty() || each.pattern.empty()) return true;
  current_ = 0;
  Ask();
  return true;
}

void RelayRing::Reply(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (current_ < 0) return;
  silentCycles_ = 0;
  RelayChannel& c = channels_[static_cast<size_t>(current_)];
  if (auto v = MatchReply(text, c.pattern)) {
    c.value = *v;
    c.state = 1;
    c.errors = 0;
    NextChannel();
  } else if (c.errors++ > timing_.maxErrTrame) {
    FailChannel(c);
    NextChannel();
  }
  Ask();
}

void RelayRing::Tick() {
  std::lock_guard lock(mutex_);
  if (current_ < 0) return;
  if (silentCycles_++ <= timing_.timeOutReply) return;
  FailChannel(channels_[static_cast<size_t>(current_)]);
  NextChannel();
  Ask();
}

int32_t RelayRing::Read(int channel, float* value) {
  std::lock_guard lock(mutex_);
  const RelayChannel& c = channels_.at(static_cast<size_t>(channel));
  *value = c.value;
  return c.state;
}

uint32_t RelayRing::PauseMs() const {
  return static_cast<uint32_t>(timing_.speedRequest / static_cast<int32_t>(channels_.size()));
}

bool RelayRing::Polling() {
  std::lock_guard lock(mutex_);
  return current_ >= 0;
}

int RelayRing::Current() {
  std::lock_guard lock(mutex_);
  return current_;
}

RelayChannel RelayRing::Channel(int channel) {
  std::lock_guard lock(mutex_);
  return channels_.at(static_cast<size_t>(channel));
}

void RelayRing::FailChannel(RelayChannel& c) {
  c.state = -1;
  c.errors = 0;
  c.retry = 0;
}

void RelayRing::NextChannel() {
  const int n = static_cast<int>(channels_.size());
  for (int step = 0; step < n; ++step) {
    current_ = (current_ + 1) % n;
    RelayChannel& c = channels_[static_cast<size_t>(current_)];
    if (c.state != -1) return;
    if (++c.retry > timing_.countRetry) {
      c.retry = 0;
      return;
    }
  }
}

void RelayRing::Ask() { send_(channels_[static_cast<size_t>(current_)].request); }

}  // namespace relaycom
