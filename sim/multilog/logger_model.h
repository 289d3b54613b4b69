// An eight-channel temperature logger as its serial line sees it, without the line: commands
// come in as bytes with the time they arrived, answers go out as bytes when they are due. The
// eight temperatures drift slowly, each around its own level; faults switched on at any time
// change the answers.
//
// Commands (CR ends one, LF is ignored, case does not matter):
//   A?MOD        the model                         "Multilog " (the blank included) and CR
//   C?X          channel C (A to H), blanks after  its temperature in tenths of a degree, "235"
//                it allowed                        for 23.5, "-12" for -1.2, and CR
// Anything else gets no answer.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/transmitter/answer_queue.h"

namespace sim {

constexpr int kLoggerChannels = 8;

struct LoggerFaults {
  bool silent = false;      // no answer at all
  bool garbage = false;     // channel answers are noise lines (with CR, no number)
  bool noBlank = false;     // the model answer without its trailing blank
  int splitParts = 1;       // each answer in this many pieces ...
  uint32_t splitGapMs = 0;  // ... this far apart
  uint32_t lateMs = 0;      // added to the answer delay
  // Fixed answers (tenths of a degree) instead of the drift, per channel.
  std::array<std::optional<int>, kLoggerChannels> tenths{};
};

struct LoggerOptions {
  uint32_t answerDelayMs = 10;  // from the command's CR to the first byte of its answer
  float temperature = 22.0f;    // level of channel A; each next channel 0.5 degree above
  uint32_t seed = 1;            // phase of the drift and the noise
};

class LoggerModel {
 public:
  explicit LoggerModel(LoggerOptions options = {}, uint64_t startMs = 0);

  // Bytes from the line. lineUnderstood false: the line settings are not the logger's, so the
  // bytes arrive mangled and are lost.
  void Receive(std::string_view bytes, uint64_t nowMs, bool lineUnderstood = true);
  // The answer bytes due by nowMs, in order.
  std::string Due(uint64_t nowMs) { return out_.Due(nowMs); }
  // Time of the next answer piece, or nothing when none waits.
  std::optional<uint64_t> NextDue() const { return out_.NextDue(); }

  void SetFaults(const LoggerFaults& faults) { faults_ = faults; }

  // The temperature of channel 0 to 7 at nowMs in tenths, as the logger answers it.
  int Tenths(int channel, uint64_t nowMs) const;

  // Every command line received, without its CR (blanks kept), in order, and when each ended.
  const std::vector<std::string>& Commands() const { return commands_; }
  const std::vector<uint64_t>& CommandTimes() const { return commandTimes_; }
  uint64_t LostBytes() const { return lostBytes_; }

 private:
  std::string AnswerTo(const std::string& command, uint64_t nowMs);
  std::string Noise(size_t count);
  void Queue(const std::string& answer, uint64_t nowMs);

  LoggerOptions options_;
  LoggerFaults faults_;
  uint64_t startMs_;
  uint32_t noiseState_;
  std::string line_;  // the command being received
  AnswerQueue out_;
  std::vector<std::string> commands_;
  std::vector<uint64_t> commandTimes_;
  uint64_t lostBytes_ = 0;
};

}  // namespace sim
