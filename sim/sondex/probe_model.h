// A temperature probe that streams its reading on its serial line, as the line sees it: every
// period a reading "+023,45 " (a sign, three digits, a decimal comma, two digits and a blank),
// whether anybody listens or not. The temperature drifts slowly; faults switched on at any time
// change the stream. The probe reads nothing; bytes sent to it are only counted.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct ProbeFaults {
  bool silent = false;     // nothing is sent
  bool garbage = false;    // noise (no sign, no comma) between the readings
  bool twoDigits = false;  // readings with two digits before the comma ("+23,45 ")
  // Each reading in two pieces: the first splitAt bytes, the rest splitGapMs later.
  uint32_t splitAt = 0;
  uint32_t splitGapMs = 0;
  std::optional<float> temperature;  // a fixed temperature instead of the drift (-5.2, 0.0 ...)
};

struct ProbeOptions {
  uint32_t periodMs = 250;    // one reading every period
  float temperature = 22.0f;  // centre of the drift, 'C
  uint32_t seed = 1;          // phase of the drift and the noise
};

class ProbeModel {
 public:
  explicit ProbeModel(ProbeOptions options = {}, uint64_t startMs = 0);

  // The bytes due by nowMs, in order. lineUnderstood false: the far side has not set the line to
  // the probe's speed (another speed, or nobody has opened it yet), so the readings are lost.
  // Sending nothing then also keeps a pseudo-terminal nobody reads from filling up.
  std::string Due(uint64_t nowMs, bool lineUnderstood = true);
  // Time of the next bytes to send.
  uint64_t NextDue() const;
  // Bytes that came from the line.
  void Receive(std::string_view bytes) { received_ += bytes.size(); }
  uint64_t Received() const { return received_; }

  void SetFaults(const ProbeFaults& faults) { faults_ = faults; }

  float Temperature(uint64_t nowMs) const;
  // The reading of a temperature as the probe sends it (limited to -999.99 ... 999.99).
  static std::string ReadingText(float temperature, bool twoDigits = false);

 private:
  std::string Noise(size_t count);

  ProbeOptions options_;
  ProbeFaults faults_;
  uint64_t startMs_;
  uint64_t nextReadingMs_;
  uint32_t noiseState_;
  std::string rest_;        // the second piece of a split reading ...
  uint64_t restDueMs_ = 0;  // ... and when it goes
  uint64_t received_ = 0;
};

}  // namespace sim
