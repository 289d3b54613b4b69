#include "drivers/raw232/line_pump.h"

namespace raw232 {

void TransmitSlot::Put(std::string_view text, std::string_view terminator) {
  size_t room = kSize - 1 - terminator.size();
  text = text.substr(0, std::min(text.find('\0'), room));
  std::lock_guard lock(mutex_);
  text_.assign(text);
  text_ += terminator;
  ++ticket_;
}

bool TransmitSlot::Peek(std::string* text, uint64_t* ticket) {
  std::lock_guard lock(mutex_);
  if (text_.empty()) return false;
  *text = text_;
  *ticket = ticket_;
  return true;
}

void TransmitSlot::Sent(uint64_t ticket) {
  std::lock_guard lock(mutex_);
  if (ticket == ticket_) text_.clear();
}

void LinePump::Pass() {
  clock_.SleepMs(kPassMs);
  uint32_t n = 0;
  if (!line_.Receive(framer_.Room(), framer_.RoomSize(), &n)) {
    line_.Recover();
    framer_.Reset();
  } else {
    PassOutcome out = framer_.Took(n, line_.CurrentFraming());
    if (out.answerNA) slot_.Put("NA\r\n");
    if (out.publish) publish_(*out.publish);
  }
  SendWaiting();
}

void LinePump::SendWaiting() {
  std::string text;
  uint64_t ticket = 0;
  if (!slot_.Peek(&text, &ticket)) return;
  if (line_.Send(text))
    slot_.Sent(ticket);
  else
    line_.Recover();
}

void LinePump::Run() {
  for (;;) Pass();
}

}  // namespace raw232
