// The port reading of the emulated controller: every 10 ms one read that never waits, a line
// collected in a 512-byte buffer and answered at the first poll that brings no new byte after
// its CR. Bytes after the first CR of a burst go with the line; a full buffer without CR is
// dropped unanswered; a failed read resets the port and keeps the line in progress.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace emul232 {

// The port as the loop uses it; the real one is a COM port (emul_port.h), tests give their own.
class RequestPort {
 public:
  virtual ~RequestPort() = default;
  // One read of at most size bytes that returns at once; false when the read failed.
  virtual bool Read(char* buffer, uint32_t size, uint32_t* got) = 0;
  // The whole answer in one write; its result is not looked at.
  virtual void Write(std::string_view bytes) = 0;
  virtual void Reset() = 0;
};

class RequestLoop {
 public:
  static constexpr uint32_t kLineSize = 512;
  static constexpr uint32_t kPollMs = 10;

  // answer(line) gives the bytes to write for a line without its CR.
  RequestLoop(RequestPort& port, plat::Clock& clock, std::function<std::string(std::string_view)> answer)
      : port_(port), clock_(clock), answer_(std::move(answer)) {}

  // One turn: the 10 ms sleep, the read, and the answer of a complete line.
  void Turn();
  // Turns until stop is set.
  void Run(const std::atomic<bool>& stop);

  uint32_t Received() const { return received_; }

 private:
  RequestPort& port_;
  plat::Clock& clock_;
  std::function<std::string(std::string_view)> answer_;
  char buffer_[kLineSize] = {};
  uint32_t received_ = 0;
};

}  // namespace emul232
