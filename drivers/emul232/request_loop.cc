#include "drivers/emul232/request_loop.h"

#include <algorithm>
#include <cstring>

namespace emul232 {

void RequestLoop::Turn() {
  clock_.SleepMs(kPollMs);
  if (received_ == kLineSize) {
    std::memset(buffer_, 0, sizeof buffer_);
    received_ = 0;
  }
  uint32_t got = 0;
  if (!port_.Read(buffer_ + received_, kLineSize - received_, &got)) {
    port_.Reset();
    return;
  }
  if (received_ > 0 && got == 0) {
    char* end = buffer_ + received_;
    char* cr = std::find(buffer_, end, '\r');
    if (cr == end) return;  // the line waits for more bytes
    // The line is a text: a NUL in it ends it.
    std::string_view line(buffer_, strnlen(buffer_, static_cast<size_t>(cr - buffer_)));
    if (!line.empty()) port_.Write(answer_(line));
    std::memset(buffer_, 0, sizeof buffer_);
    received_ = 0;
    return;
  }
  received_ += got;
}

void RequestLoop::Run(const std::atomic<bool>& stop) {
  while (!stop) Turn();
}

}  // namespace emul232
