#include "sim/sondex/probe_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim/transmitter/answer_queue.h"

namespace sim {
namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

ProbeModel::ProbeModel(ProbeOptions options, uint64_t startMs)
    : options_(options), startMs_(startMs), nextReadingMs_(startMs), noiseState_(options.seed) {
  options_.periodMs = std::max<uint32_t>(options_.periodMs, 1);
}

std::string ProbeModel::ReadingText(float temperature, bool twoDigits) {
  double t = std::clamp(static_cast<double>(temperature), -999.99, 999.99);
  long hundredths = std::lround(std::fabs(t) * 100.0);
  char text[24];
  std::snprintf(text, sizeof text, twoDigits ? "%c%02ld,%02ld " : "%c%03ld,%02ld ",
                t < 0 && hundredths ? '-' : '+', hundredths / 100, hundredths % 100);
  return text;
}

std::string ProbeModel::Due(uint64_t nowMs, bool lineUnderstood) {
  std::string bytes;
  if (!rest_.empty() && restDueMs_ <= nowMs) {
    bytes = rest_;
    rest_.clear();
  }
  if (nowMs >= nextReadingMs_) {
    // Readings missed while nobody ran the probe are not sent late: the period keeps its phase.
    nextReadingMs_ += ((nowMs - nextReadingMs_) / options_.periodMs + 1) * options_.periodMs;
    if (!faults_.silent) {
      std::string reading = ReadingText(Temperature(nowMs), faults_.twoDigits);
      if (faults_.garbage) reading = Noise(5) + reading;
      size_t at = faults_.splitAt;
      if (at > 0 && at < reading.size()) {
        bytes += reading.substr(0, at);
        rest_ = reading.substr(at);
        restDueMs_ = nowMs + faults_.splitGapMs;
      } else {
        bytes += reading;
      }
    }
  }
  return lineUnderstood ? bytes : std::string();
}

uint64_t ProbeModel::NextDue() const {
  return rest_.empty() ? nextReadingMs_ : std::min(restDueMs_, nextReadingMs_);
}

float ProbeModel::Temperature(uint64_t nowMs) const {
  if (faults_.temperature) return *faults_.temperature;
  double t = static_cast<double>(nowMs - startMs_) / 1000.0;
  double phase = options_.seed * 1.1;
  return static_cast<float>(options_.temperature + 1.5 * std::sin(kTwoPi * t / 80.0 + phase) +
                            0.1 * std::sin(kTwoPi * t / 7.0 + phase));
}

// Letters and digits: never a sign, a comma or a blank, so never part of a reading.
std::string ProbeModel::Noise(size_t count) {
  return NoiseText(&noiseState_, count, "abcdefghijklmnopqrstuvwxyz0123456789#*");
}

}  // namespace sim
