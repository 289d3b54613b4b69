// The receive buffer of the line and the three rules that end a message, one pass of the line
// thread at a time, apart from any I/O:
// - CR/LF framing: a pass that brings nothing after part of a message ends it at its first CR
//   or LF (what follows in the burst is dropped; an empty line publishes nothing); a message
//   holding a NUL byte is answered with "NA\r\n" instead. A line that fills the whole buffer
//   without CR or LF is too long to be a message: it is dropped up to its end of line.
// - timed framing (serial, Tt or Nc not 0): the message ends when more than T / 5 empty passes
//   have been counted since it began;
// - idle framing (Tt = Nc = 0, and any TCP/IP line without CR/LF framing): the message ends at
//   the first empty pass.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace raw232 {

// What frames the messages of the line now.
struct Framing {
  bool crlf = false;
  bool tcp = false;
  int32_t t = 0;  // T of timed framing, ms (one pass counts as 5 ms)
};

struct PassOutcome {
  std::optional<std::string> publish;  // a message ended: its text
  bool answerNA = false;               // a message held a NUL: "NA\r\n" goes back
};

class Framer {
 public:
  static constexpr uint32_t kSize = 300;

  // Where the next receive goes, and how much it may take.
  char* Room() { return buffer_ + received_; }
  uint32_t RoomSize() const { return kSize - received_; }
  uint32_t Received() const { return received_; }

  // n bytes were just received into Room().
  PassOutcome Took(uint32_t n, const Framing& framing);
  // The message in progress is dropped.
  void Reset();

 private:
  PassOutcome EndLine();
  std::string Text() const;

  char buffer_[kSize] = {};
  uint32_t received_ = 0;
  int32_t idle_ = 0;
  bool overlong_ = false;  // the bytes before the next end of line belong to a dropped line
};

}  // namespace raw232
