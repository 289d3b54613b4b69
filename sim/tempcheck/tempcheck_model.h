// A multi-sensor calibration reference as its serial line sees it, without the line: queries come
// in as bytes with the time they arrived, answers go out as bytes when they are due. It measures
// fifteen temperatures and a humidity that drift slowly, and computes their mean, two homogeneity
// figures and a dew point.
//
// A query is one line (LF ends it, CR is ignored) of comma-separated "?Key" items; the answer is
// one line of "Key=value" items in the same order, separated by ", ", ending with CR LF:
//   ?Tmoyen, ?Hmoyen, ?HomogT, ?HomogH, ?TRosee   ->  Tmoyen=23.40, Hmoyen=45.10, ...
//   ?T1, ?T2, ... ?T9  and  ?T10, ... ?T15        ->  T1=21.12, T2=..., ...
// Keys are Tmoyen (mean temperature), Hmoyen (mean humidity), HomogT (spread of the
// temperatures), HomogH (spread of the humidity), TRosee (dew point) and T1 to T15; a sensor
// beyond the fitted ones reads 0.00, an unknown key "ERR". A line without any "?" item gets no
// answer.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/transmitter/answer_queue.h"

namespace sim {

struct TempcheckFaults {
  bool silent = false;                       // no answer at all
  bool garbage = false;                      // answers are noise lines (with CR LF, without any key)
  int splitParts = 1;                        // each answer in this many pieces ...
  uint32_t splitGapMs = 0;                   // ... this far apart
  bool noLineEnd = false;                    // answers without their CR LF
  std::set<std::string> missingKeys;         // left out of the answers
  std::map<std::string, std::string> fixed;  // key -> value text as sent ("0.0", "21.5")
};

struct TempcheckOptions {
  uint32_t answerDelayMs = 20;  // from the query's LF to the first byte of its answer
  float temperature = 23.0f;    // centre of the drift, 'C
  float humidity = 45.0f;       // centre of the drift, %RH
  int sensors = 15;             // T1 ... T<sensors> are fitted
  uint32_t seed = 1;            // phase of the drift and the noise
};

class TempcheckModel {
 public:
  static constexpr int kSensors = 15;

  explicit TempcheckModel(TempcheckOptions options = {}, uint64_t startMs = 0);

  // lineUnderstood false: the line settings do not match the reference's; the bytes are lost.
  void Receive(std::string_view bytes, uint64_t nowMs, bool lineUnderstood = true);
  std::string Due(uint64_t nowMs) { return out_.Due(nowMs); }
  std::optional<uint64_t> NextDue() const { return out_.NextDue(); }

  void SetFaults(const TempcheckFaults& faults) { faults_ = faults; }

  // The value text of a key at nowMs as an answer gives it without faults; empty for an unknown key.
  std::string ValueText(const std::string& key, uint64_t nowMs) const;

  // Every query line received, without its line end, in order, and when each one ended.
  const std::vector<std::string>& Queries() const { return queries_; }
  const std::vector<uint64_t>& QueryTimes() const { return queryTimes_; }

 private:
  void Handle(const std::string& line, uint64_t nowMs);
  std::string Noise(size_t count);
  void Queue(const std::string& answer, uint64_t nowMs);
  float Sensor(int i, uint64_t nowMs) const;  // 1 to kSensors
  float Humidity(uint64_t nowMs) const;

  TempcheckOptions options_;
  TempcheckFaults faults_;
  uint64_t startMs_;
  uint32_t noiseState_;
  std::string line_;
  AnswerQueue out_;
  std::vector<std::string> queries_;
  std::vector<uint64_t> queryTimes_;
};

}  // namespace sim
