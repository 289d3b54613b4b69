// What a simulated instrument has yet to send: answers leave in the order given, each at its due
// time but never before the one ahead of it (a line carries one answer after the other), whole or
// cut into pieces some milliseconds apart. And the noise its faults send instead of answers.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

class AnswerQueue {
 public:
  // answer, due at dueMs, in `parts` pieces (1 up to one a byte) gapMs apart.
  void Push(const std::string& answer, uint64_t dueMs, int parts = 1, uint32_t gapMs = 0);
  // The bytes due by nowMs, in order.
  std::string Due(uint64_t nowMs);
  // When the next piece is due; none when nothing waits.
  std::optional<uint64_t> NextDue() const;

 private:
  struct Piece {
    uint64_t due;
    std::string bytes;
  };
  std::deque<Piece> pieces_;
};

// count characters drawn from chars by a small generator that moves *state on (the same seed
// gives the same noise).
std::string NoiseText(uint32_t* state, size_t count, std::string_view chars);

}  // namespace sim
