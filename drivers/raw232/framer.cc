#include "drivers/raw232/framer.h"

#include <cstring>
#include <string_view>

namespace raw232 {

PassOutcome Framer::Took(uint32_t n, const Framing& framing) {
  PassOutcome out;
  if (received_ > 0 && n == 0) {
    if (framing.crlf) return EndLine();
    ++idle_;
    if (framing.tcp || idle_ > framing.t / 5) {
      out.publish = Text();
      Reset();
    }
    return out;
  }
  received_ += n;
  return out;
}

PassOutcome Framer::EndLine() {
  PassOutcome out;
  std::string_view bytes(buffer_, received_);
  if (bytes.find('\0') != std::string_view::npos) {
    out.answerNA = true;
    overlong_ = false;
    Reset();
    return out;
  }
  size_t end = bytes.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    if (received_ < kSize) return out;  // the message goes on
    overlong_ = true;
    Reset();
    return out;
  }
  if (end > 0 && !overlong_) out.publish = std::string(bytes.substr(0, end));
  overlong_ = false;
  Reset();
  return out;
}

std::string Framer::Text() const { return std::string(buffer_, strnlen(buffer_, received_)); }

void Framer::Reset() {
  std::memset(buffer_, 0, sizeof buffer_);
  received_ = 0;
  idle_ = 0;
}

}  // namespace raw232
