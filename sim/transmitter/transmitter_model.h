// A humidity and temperature transmitter as its serial line sees it, without the line: commands
// come in as bytes with the time they arrived, answers go out as bytes when they are due. The
// values drift slowly over time; faults switched on at any time change the answers.
//
// Commands (CR ends one, LF is ignored, case does not matter):
//   S            stops any running output              no answer
//   SERI ...     line settings                         "4800 E 7 1 HALF"
//   UNIT M       metric units                          "Units      : metric"
//   SMODE STOP   answer on request only                "Output mode: STOP"
//   ECHO OFF/ON  echo of the command lines             nothing
//   SEND         one measurement                       "RH= 45.3 %RH T= 22.1 'C" and CR
// Set-up answers end with CR LF; anything else answers "Unknown command". As the reference of a
// calibration bench (referenceForm) it measures "RH 45.3 TP 22.1" and CR LF.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/transmitter/answer_queue.h"

namespace sim {

struct TransmitterFaults {
  bool silent = false;              // no answer at all
  bool garbage = false;             // answers are noise lines (with CR, without any field)
  int splitParts = 1;               // each answer in this many pieces ...
  uint32_t splitGapMs = 0;          // ... this far apart
  uint32_t lateMs = 0;              // added to the answer delay
  bool missingTemperature = false;  // measurements without their T= field
  bool muteMeasurements = false;    // SEND gets no answer, the set-up commands still do
  bool noStop = false;              // the SMODE answer lacks STOP
  uint32_t overlong = 0;            // measurements become this many bytes without CR
  std::optional<float> humidity;    // a fixed humidity instead of the drift (101.2, -0.4 ...)
  std::optional<float> temperature;
};

struct TransmitterOptions {
  uint32_t answerDelayMs = 15;          // from the command's CR to the first byte of its answer
  float humidity = 45.0f;               // centre of the drift, %RH
  float temperature = 22.0f;            // centre of the drift, 'C
  uint32_t seed = 1;                    // phase of the drift and the noise
  bool echo = false;                    // command lines echoed (the transmitter keeps ECHO OFF)
  std::string lineText = "4800 E 7 1";  // what SERI reports
  bool referenceForm = false;           // "RH 45.3 TP 22.1" and CR LF
};

class TransmitterModel {
 public:
  explicit TransmitterModel(TransmitterOptions options = {}, uint64_t startMs = 0);

  // Bytes from the line. lineUnderstood false: the line settings do not match the transmitter's,
  // so the bytes arrive mangled and are lost.
  void Receive(std::string_view bytes, uint64_t nowMs, bool lineUnderstood = true);
  // The answer bytes due by nowMs, in order.
  std::string Due(uint64_t nowMs) { return out_.Due(nowMs); }
  // Time of the next answer piece, or nothing when none waits.
  std::optional<uint64_t> NextDue() const { return out_.NextDue(); }

  void SetFaults(const TransmitterFaults& faults) { faults_ = faults; }

  // The values it measures at nowMs (the drift, or the fixed values of the faults).
  float Humidity(uint64_t nowMs) const;
  float Temperature(uint64_t nowMs) const;
  // The measurement answer at nowMs, as SEND gives it without faults.
  std::string MeasurementText(uint64_t nowMs) const;

  // Every command line received, without its CR, in order, and when each one ended.
  const std::vector<std::string>& Commands() const { return commands_; }
  const std::vector<uint64_t>& CommandTimes() const { return commandTimes_; }
  uint64_t LostBytes() const { return lostBytes_; }

 private:
  void Handle(const std::string& line, uint64_t nowMs);
  std::string AnswerTo(const std::string& upper, uint64_t nowMs);
  std::string Measurement(uint64_t nowMs);
  std::string Noise(size_t count);
  void Queue(const std::string& answer, uint64_t nowMs);

  TransmitterOptions options_;
  TransmitterFaults faults_;
  uint64_t startMs_;
  uint32_t noiseState_;
  bool echo_;
  std::string line_;  // the command being received
  AnswerQueue out_;
  std::vector<std::string> commands_;
  std::vector<uint64_t> commandTimes_;
  uint64_t lostBytes_ = 0;
};

}  // namespace sim
