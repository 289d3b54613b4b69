#include "sim/transmitter/transmitter_model.h"
#include "platform/text.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::string Upper(std::string_view s) {
  std::string u(s);
  for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

TransmitterModel::TransmitterModel(TransmitterOptions options, uint64_t startMs)
    : options_(std::move(options)), startMs_(startMs), noiseState_(options_.seed), echo_(options_.echo) {}

void TransmitterModel::Receive(std::string_view bytes, uint64_t nowMs, bool lineUnderstood) {
  if (!lineUnderstood) {
    lostBytes_ += bytes.size();
    return;
  }
  for (char c : bytes) {
    if (c == '\n') continue;
    if (c != '\r') {
      if (line_.size() < 200) line_ += c;  // a runaway line is cut, as the instrument's buffer
      continue;
    }
    std::string command = std::string(plat::TrimBlanks(line_));
    line_.clear();
    Handle(command, nowMs);
  }
}

void TransmitterModel::Handle(const std::string& command, uint64_t nowMs) {
  commands_.push_back(command);
  commandTimes_.push_back(nowMs);
  std::string upper = Upper(command);
  bool echoed = echo_;
  std::string answer = AnswerTo(upper, nowMs);
  if (echoed && !command.empty()) answer = command + "\r\n" + answer;
  if (!answer.empty() && !faults_.silent) Queue(answer, nowMs);
}

std::string TransmitterModel::AnswerTo(const std::string& upper, uint64_t nowMs) {
  if (upper.empty() || upper == "S") return {};
  if (upper == "SEND") return faults_.muteMeasurements ? std::string() : Measurement(nowMs);
  if (faults_.garbage) return Noise(24) + "\r\n";
  if (StartsWith(upper, "SERI")) return options_.lineText + " HALF\r\n";
  if (StartsWith(upper, "UNIT")) return "Units      : metric\r\n";
  if (StartsWith(upper, "SMODE")) return faults_.noStop ? "Output mode: RUN\r\n" : "Output mode: STOP\r\n";
  if (upper == "ECHO OFF" || upper == "ECHO ON") {
    echo_ = upper == "ECHO ON";
    return {};
  }
  return "Unknown command\r\n";
}

std::string TransmitterModel::Measurement(uint64_t nowMs) {
  if (faults_.overlong > 0) return Noise(faults_.overlong);
  if (faults_.garbage) return Noise(24) + (options_.referenceForm ? "\r\n" : "\r");
  return MeasurementText(nowMs);
}

std::string TransmitterModel::MeasurementText(uint64_t nowMs) const {
  char text[80];
  if (options_.referenceForm && faults_.missingTemperature)
    std::snprintf(text, sizeof text, "RH %.1f\r\n", Humidity(nowMs));
  else if (options_.referenceForm)
    std::snprintf(text, sizeof text, "RH %.1f TP %.1f\r\n", Humidity(nowMs), Temperature(nowMs));
  else if (faults_.missingTemperature)
    std::snprintf(text, sizeof text, "RH=%5.1f %%RH\r", Humidity(nowMs));
  else
    std::snprintf(text, sizeof text, "RH=%5.1f %%RH T=%5.1f 'C\r", Humidity(nowMs), Temperature(nowMs));
  return text;
}

// Lower-case letters, digits and blanks: never CR or LF, and never a field name.
std::string TransmitterModel::Noise(size_t count) {
  return NoiseText(&noiseState_, count, "abcdefghijklmnopqrstuvwxyz0123456789 .,;:-");
}

void TransmitterModel::Queue(const std::string& answer, uint64_t nowMs) {
  out_.Push(answer, nowMs + options_.answerDelayMs + faults_.lateMs, faults_.splitParts, faults_.splitGapMs);
}

float TransmitterModel::Humidity(uint64_t nowMs) const {
  if (faults_.humidity) return *faults_.humidity;
  double t = static_cast<double>(nowMs - startMs_) / 1000.0;
  double phase = options_.seed * 0.7;
  return static_cast<float>(options_.humidity + 8.0 * std::sin(kTwoPi * t / 60.0 + phase) +
                            0.6 * std::sin(kTwoPi * t / 7.0 + 2 * phase));
}

float TransmitterModel::Temperature(uint64_t nowMs) const {
  if (faults_.temperature) return *faults_.temperature;
  double t = static_cast<double>(nowMs - startMs_) / 1000.0;
  double phase = options_.seed * 1.3;
  return static_cast<float>(options_.temperature + 1.5 * std::sin(kTwoPi * t / 90.0 + phase) +
                            0.2 * std::sin(kTwoPi * t / 11.0 + phase));
}

}  // namespace sim
