#include "sim/transmitter/answer_queue.h"

#include <algorithm>

namespace sim {

void AnswerQueue::Push(const std::string& answer, uint64_t dueMs, int parts, uint32_t gapMs) {
  if (!pieces_.empty()) dueMs = std::max(dueMs, pieces_.back().due);
  size_t n = static_cast<size_t>(std::clamp(parts, 1, std::max(1, static_cast<int>(answer.size()))));
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t end = answer.size() * (i + 1) / n;
    pieces_.push_back({dueMs + i * gapMs, answer.substr(at, end - at)});
    at = end;
  }
}

std::string AnswerQueue::Due(uint64_t nowMs) {
  std::string bytes;
  while (!pieces_.empty() && pieces_.front().due <= nowMs) {
    bytes += pieces_.front().bytes;
    pieces_.pop_front();
  }
  return bytes;
}

std::optional<uint64_t> AnswerQueue::NextDue() const {
  if (pieces_.empty()) return std::nullopt;
  return pieces_.front().due;
}

std::string NoiseText(uint32_t* state, size_t count, std::string_view chars) {
  std::string noise(count, ' ');
  for (auto& c : noise) {
    *state = *state * 1103515245u + 12345u;
    c = chars[(*state >> 16) % chars.size()];
  }
  return noise;
}

}  // namespace sim
