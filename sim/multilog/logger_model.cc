#include "sim/multilog/logger_model.h"

#include <algorithm>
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
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz ?*#";
  std::string noise(count, ' ');
  for (auto& c : noise) {
    noiseState_ = noiseState_ * 1103515245u + 12345u;
    c = kChars[(noiseState_ >> 16) % (sizeof kChars - 1)];
  }
  noise[0] = 'x';
  return noise;
}

void LoggerModel::Queue(const std::string& answer, uint64_t nowMs) {
  uint64_t due = nowMs + options_.answerDelayMs + faults_.lateMs;
  // An answer never overtakes the one before it.
  if (!out_.empty()) due = std::max(due, out_.back().due);
  size_t parts = static_cast<size_t>(std::clamp(faults_.splitParts, 1, static_cast<int>(answer.size())));
  size_t at = 0;
  for (size_t i = 0; i < parts; ++i) {
    size_t end = answer.size() * (i + 1) / parts;
    out_.push_back({due + i * faults_.splitGapMs, answer.substr(at, end - at)});
    at = end;
  }
}

std::string LoggerModel::Due(uint64_t nowMs) {
  std::string bytes;
  while (!out_.empty() && out_.front().due <= nowMs) {
    bytes += out_.front().bytes;
    out_.pop_front();
  }
  return bytes;
}

std::optional<uint64_t> LoggerModel::NextDue() const {
  if (out_.empty()) return std::nullopt;
  return out_.front().due;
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
