// An RS-485 bus of humidity and temperature probes as its line sees it, without the line:
// requests come in as bytes with the time they arrived, answers go out when they are due. Each
// probe has a bus address and answers only "SEND nn" (CR LF ends a request; the address in
// decimal, leading zeros or not) addressed to it, after its answer delay, with its measurement
// in its own format and CR LF. Values drift slowly around a centre unless fixed. A probe can be
// made silent, garbled (a line of noise without any field) or slow (a longer delay), at any time.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/transmitter/answer_queue.h"

namespace sim {

enum class AnswerFormat {
  Percent,  // "RH= 45.3 %RH T= 22.1 'C"
  Short,    // "H= 45.3 T= 22.1"
};

struct ProbeFaults {
  bool silent = false;
  bool garbled = false;
  uint32_t slowMs = 0;  // added to the answer delay
};

struct BusProbe {
  int address = 0;
  AnswerFormat format = AnswerFormat::Percent;
  float humidity = 45.0f;              // centre of the drift, %RH
  float temperature = 22.0f;           // centre of the drift, 'C
  std::optional<float> fixedHumidity;  // a fixed value instead of the drift
  std::optional<float> fixedTemperature;
  ProbeFaults faults;
};

class ProbeBusModel {
 public:
  struct Request {
    int address;  // -1: a line that is no measurement request
    uint64_t at;
  };

  explicit ProbeBusModel(uint32_t answerDelayMs = 10, uint64_t startMs = 0, uint32_t seed = 1);

  // Adds the probe, or replaces the one at its address.
  void SetProbe(const BusProbe& probe);
  // The probe at address, null when none.
  BusProbe* Probe(int address);

  // Bytes from the line; lineUnderstood false: sent at other settings than the bus runs at, so
  // they arrive mangled and are lost.
  void Receive(std::string_view bytes, uint64_t nowMs, bool lineUnderstood = true);
  // The answer bytes due by nowMs, in order.
  std::string Due(uint64_t nowMs) { return out_.Due(nowMs); }
  std::optional<uint64_t> NextDue() const { return out_.NextDue(); }

  // The values probe p measures at nowMs.
  float Humidity(const BusProbe& p, uint64_t nowMs) const;
  float Temperature(const BusProbe& p, uint64_t nowMs) const;
  // Its answer at nowMs without faults.
  std::string MeasurementText(const BusProbe& p, uint64_t nowMs) const;

  const std::vector<Request>& Requests() const { return requests_; }
  uint64_t LostBytes() const { return lostBytes_; }

 private:
  void Handle(std::string_view line, uint64_t nowMs);
  std::string Noise(size_t count);

  uint32_t answerDelayMs_;
  uint64_t startMs_;
  uint32_t noiseState_;
  std::map<int, BusProbe> probes_;
  std::string line_;
  AnswerQueue out_;
  std::vector<Request> requests_;
  uint64_t lostBytes_ = 0;
};

// The address a request line asks for ("SEND 05", "send 5"), or -1.
int RequestedAddress(std::string_view line);

}  // namespace sim
