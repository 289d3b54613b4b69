#include "sim/multilog/logger_model.h"

#include <cctype>
#include <cmath>

namespace sim {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::string Upper(std::string_view s) {
  std::string u(s);
  for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The channel a query asks for ("C?X", blanks after it allowed), or -1.
int QueriedChannel(const std::string& upper) {
  if (upper.size() < 3 || upper[0] < 'A' || upper[0] >= 'A' + kLoggerChannels ||
      upper.compare(1, 2, "?X") != 0)
    return -1;
  if (upper.find_first_not_of(' ', 3) != std::string::npos) return -1;
  return upper[0] - 'A';
}

}  // namespace

LoggerModel::LoggerModel(LoggerOptions options, uint64_t startMs)
    : options_(options), startMs_(startMs), noiseState_(options.seed) {}

void LoggerModel::Receive(std::string_view bytes, uint64_t nowMs, bool lineUnderstood) {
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
    commands_.push_back(line_);
    commandTimes_.push_back(nowMs);
    std::string answer = AnswerTo(Upper(line_), nowMs);
    line_.clear();
    if (!answer.empty() && !faults_.silent) Queue(answer, nowMs);
  }
}

std::string LoggerModel::AnswerTo(const std::string& upper, uint64_t nowMs) {
  if (upper == "A?MOD") return faults_.noBlank ? "Multilog\r" : "Multilog \r";
  int channel = QueriedChannel(upper);
  if (channel < 0) return {};
  if (faults_.garbage) return Noise(8) + "\r";
  return std::to_string(Tenths(channel, nowMs)) + "\r";
}

// Letters and blanks: never CR or LF, and never the start of a number.
std::string LoggerModel::Noise(size_t count) {
  std::string noise = NoiseText(&noiseState_, count, "abcdefghijklmnopqrstuvwxyz ?*#");
  noise[0] = 'x';
  return noise;
}

void LoggerModel::Queue(const std::string& answer, uint64_t nowMs) {
  out_.Push(answer, nowMs + options_.answerDelayMs + faults_.lateMs, faults_.splitParts, faults_.splitGapMs);
}

int LoggerModel::Tenths(int channel, uint64_t nowMs) const {
  if (faults_.tenths[channel]) return *faults_.tenths[channel];
  double t = static_cast<double>(nowMs - startMs_) / 1000.0;
  double phase = options_.seed * 0.9 + channel * 0.8;
  double level = options_.temperature + 0.5 * channel;
  double value =
      level + 1.2 * std::sin(kTwoPi * t / 75.0 + phase) + 0.15 * std::sin(kTwoPi * t / 9.0 + phase);
  return static_cast<int>(std::lround(value * 10.0));
}

}  // namespace sim
