#include "sim/probebus/probe_bus_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/codepage.h"

namespace sim {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr size_t kMaxLine = 200;  // a runaway line is cut, as a probe's buffer would

}  // namespace

int RequestedAddress(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (line.size() < 6 || !plat::Cp1252EqualNoCase(line.substr(0, 5), "SEND ")) return -1;
  std::string_view digits = line.substr(5);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 3) return -1;
  int address = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    address = address * 10 + (c - '0');
  }
  return address;
}

ProbeBusModel::ProbeBusModel(uint32_t answerDelayMs, uint64_t startMs, uint32_t seed)
    : answerDelayMs_(answerDelayMs), startMs_(startMs), noiseState_(seed ? seed : 1) {}

void ProbeBusModel::SetProbe(const BusProbe& probe) { probes_[probe.address] = probe; }

BusProbe* ProbeBusModel::Probe(int address) {
  auto it = probes_.find(address);
  return it == probes_.end() ? nullptr : &it->second;
}

void ProbeBusModel::Receive(std::string_view bytes, uint64_t nowMs, bool lineUnderstood) {
  if (!lineUnderstood) {
    lostBytes_ += bytes.size();
    return;
  }
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c != '\n') {
      if (line_.size() < kMaxLine) line_ += c;
      continue;
    }
    Handle(line_, nowMs);
    line_.clear();
  }
}

void ProbeBusModel::Handle(std::string_view line, uint64_t nowMs) {
  int address = RequestedAddress(line);
  requests_.push_back({address, nowMs});
  BusProbe* p = address >= 0 ? Probe(address) : nullptr;
  if (!p || p->faults.silent) return;
  std::string answer = p->faults.garbled ? Noise(24) + "\r\n" : MeasurementText(*p, nowMs);
  // Answers leave one after the other, as on a half-duplex bus.
  out_.Push(answer, nowMs + answerDelayMs_ + p->faults.slowMs);
}

float ProbeBusModel::Humidity(const BusProbe& p, uint64_t nowMs) const {
  if (p.fixedHumidity) return *p.fixedHumidity;
  double t = static_cast<double>(nowMs - startMs_) / 60000.0;
  double v = p.humidity + 2.0 * std::sin(kTwoPi * t + p.address * 0.7);
  return static_cast<float>(std::clamp(v, 0.0, 100.0));
}

float ProbeBusModel::Temperature(const BusProbe& p, uint64_t nowMs) const {
  if (p.fixedTemperature) return *p.fixedTemperature;
  double t = static_cast<double>(nowMs - startMs_) / 90000.0;
  return static_cast<float>(p.temperature + 0.5 * std::sin(kTwoPi * t + p.address * 0.3));
}

std::string ProbeBusModel::MeasurementText(const BusProbe& p, uint64_t nowMs) const {
  char text[80];
  double h = Humidity(p, nowMs), t = Temperature(p, nowMs);
  if (p.format == AnswerFormat::Percent)
    std::snprintf(text, sizeof text, "RH= %5.1f %%RH T= %5.1f 'C\r\n", h, t);
  else
    std::snprintf(text, sizeof text, "H= %.1f T= %.1f\r\n", h, t);
  return text;
}

std::string ProbeBusModel::Noise(size_t count) {
  static constexpr char kChars[] = "#%&()*+-./0123456789:;<>?@ABCDEFGIJKLMNOPQRSUVWXYZ[]^_";
  return NoiseText(&noiseState_, count, kChars);  // no '=', so never an "H=" or "T=" field; no CR or LF
}

}  // namespace sim
