#include "drivers/calref/reference_dialogue.h"

#include <algorithm>
#include <cstring>

namespace calref {

AnswerBuffer::Got AnswerBuffer::ReadFrom(ReferenceLine& line, std::string_view* read) {
  uint32_t got = line.ReadRaw(bytes_ + at_, kSize - at_);
  if (got == 0) return Got::Nothing;
  std::string_view bytes(bytes_ + at_, got);
  at_ += got;
  if (bytes.back() != '\n') return Got::Part;
  *read = bytes;
  return Got::Answer;
}

std::string_view AnswerText(std::string_view read, size_t drop) {
  read.remove_suffix(std::min(drop, read.size()));
  return read.substr(0, std::min(read.size(), strnlen(read.data(), read.size())));
}

bool Silence::Miss() {
  if (++misses_ < kMissesPerSeries) return false;
  misses_ = 0;
  ++series_;
  return true;
}

void ReferenceDialogue::Poll() {
  if (firstPoll_) {
    firstPoll_ = false;
    bench_.ScriptCompiled();
  }
  if (!silence_.Failed()) return Exchange();
  bool running = bench_.Running();
  bool started = running && !wasRunning_;
  wasRunning_ = running;
  if (!started) return;
  silence_.Clear();
  bench_.ReportRestart();
  Restart();
}

void ReferenceDialogue::Fail() {
  silence_.SetFailed();
  wasRunning_ = true;
  bench_.ReportFailure();
}

}  // namespace calref
