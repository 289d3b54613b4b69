// The line thread's work, apart from the line itself so that it runs in virtual time in tests:
// every 5 ms one receive into the framer, a message published when its framing says it ended,
// and the text waiting in the transmit slot sent. A failed receive recovers the line and drops
// the message in progress; a failed send recovers the line and keeps the text for the next pass.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "drivers/raw232/framer.h"
#include "platform/clock.h"

namespace raw232 {

constexpr uint32_t kPassMs = 5;

// The line as the thread uses it (the real one: line.h).
class LineIo {
 public:
  virtual ~LineIo() = default;
  virtual Framing CurrentFraming() = 0;
  // One read of at most room bytes, never waiting long; *count the bytes read.
  virtual bool Receive(char* buffer, uint32_t room, uint32_t* count) = 0;
  virtual bool Send(std::string_view text) = 0;
  // Closes and opens the line again after a failure.
  virtual void Recover() = 0;
};

// The text to send, handed from the message thread to the line thread. A newer text replaces
// one still waiting; a text is taken out only once it was sent, and only if no newer one came
// meanwhile.
class TransmitSlot {
 public:
  static constexpr size_t kSize = 300;  // with the closing NUL

  // The text, with the terminator appended when there is one, cut so that both fit.
  void Put(std::string_view text, std::string_view terminator = {});
  // false when the slot is empty; else the text and its ticket for Sent().
  bool Peek(std::string* text, uint64_t* ticket);
  void Sent(uint64_t ticket);

 private:
  std::mutex mutex_;
  std::string text_;
  uint64_t ticket_ = 0;
};

class LinePump {
 public:
  using Publish = std::function<void(const std::string& text)>;
  LinePump(LineIo& line, TransmitSlot& slot, Publish publish, plat::Clock& clock)
      : line_(line), slot_(slot), publish_(std::move(publish)), clock_(clock) {}

  // One pass: the 5 ms sleep, the receive, the framing, the send.
  void Pass();
  // Passes for ever (the thread ends with the process).
  [[noreturn]] void Run();

 private:
  void SendWaiting();

  LineIo& line_;
  TransmitSlot& slot_;
  Publish publish_;
  plat::Clock& clock_;
  Framer framer_;
};

}  // namespace raw232
