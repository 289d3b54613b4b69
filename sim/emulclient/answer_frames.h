// The answers of an emulated chamber controller as the remote side reads them off the line:
// a start mark 0x11 0x0D when the controller's port opens; answers 0x13 0x0D, a body, 0x0D 0x11
// 0x0D (the body 0x06 an accepted command, 0x15 a refused request, else the answer text); and the
// answer to !C, 0x13 0x06 0x0D 0x11 0x0D. Bytes that fit none of these are handed on unframed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace emulclient {

struct Frame {
  enum Kind { StartMark, Answer, ClearAnswer, Unframed } kind = Unframed;
  std::string body;  // the answer body (cp1252), or the unframed bytes
  std::string raw;   // every byte of the frame as it came
};

// Cuts a byte stream into frames, whatever the pieces it comes in.
class FrameDecoder {
 public:
  // The frames completed by these bytes, in order.
  std::vector<Frame> Feed(std::string_view bytes);
  // The bytes of an unfinished frame (and any unframed ones) as one unframed frame; false when
  // nothing waits.
  bool Flush(Frame* frame);
  bool Pending() const { return !pending_.empty() || !unframed_.empty(); }

 private:
  bool TakeFrame(Frame* frame);
  std::string pending_;
  std::string unframed_;
};

// "ACK", "NAK", the answer text in UTF-8, "(start mark)" or "(unframed)".
std::string Describe(const Frame& frame);
// Two hex digits a byte, spaced: "13 0D 06 0D 11 0D".
std::string Hex(std::string_view bytes);

}  // namespace emulclient
