#include "sim/tempcheck/tempcheck_model.h"
#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::string Fixed2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// The dew point of the Magnus formula.
double DewPoint(double t, double rh) {
  constexpr double a = 17.62, b = 243.12;
  double g = std::log(std::max(rh, 0.1) / 100.0) + a * t / (b + t);
  return b * g / (a - g);
}

}  // namespace

TempcheckModel::TempcheckModel(TempcheckOptions options, uint64_t startMs)
    : options_(options), startMs_(startMs), noiseState_(options.seed) {}

void TempcheckModel::Receive(std::string_view bytes, uint64_t nowMs, bool lineUnderstood) {
  if (!lineUnderstood) return;
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c != '\n') {
      if (line_.size() < 500) line_ += c;
      continue;
    }
    std::string line = line_;
    line_.clear();
    Handle(line, nowMs);
  }
}

void TempcheckModel::Handle(const std::string& line, uint64_t nowMs) {
  queries_.push_back(line);
  queryTimes_.push_back(nowMs);
  std::vector<std::string> fields;
  for (size_t at = 0; at <= line.size();) {
    size_t comma = std::min(line.find(',', at), line.size());
    std::string item(plat::TrimBlanks(std::string_view(line).substr(at, comma - at)));
    at = comma + 1;
    if (item.size() < 2 || item[0] != '?') continue;
    std::string key = item.substr(1);
    if (faults_.missingKeys.count(key)) continue;
    auto fixed = faults_.fixed.find(key);
    std::string value = fixed != faults_.fixed.end() ? fixed->second : ValueText(key, nowMs);
    fields.push_back(key + "=" + (value.empty() ? "ERR" : value));
  }
  if (fields.empty() || faults_.silent) return;
  std::string answer;
  for (const auto& f : fields) answer += (answer.empty() ? "" : ", ") + f;
  if (faults_.garbage) answer = Noise(answer.size());
  if (!faults_.noLineEnd) answer += "\r\n";
  Queue(answer, nowMs);
}

std::string TempcheckModel::ValueText(const std::string& key, uint64_t nowMs) const {
  int fitted = std::clamp(options_.sensors, 0, kSensors);
  double sum = 0, low = 1e9, high = -1e9;
  for (int i = 1; i <= fitted; ++i) {
    double t = Sensor(i, nowMs);
    sum += t;
    low = std::min(low, t);
    high = std::max(high, t);
  }
  double mean = fitted ? sum / fitted : 0;
  if (key == "Tmoyen") return Fixed2(mean);
  if (key == "Hmoyen") return Fixed2(Humidity(nowMs));
  if (key == "HomogT") return Fixed2(fitted ? high - low : 0);
  if (key == "HomogH") return Fixed2(1.2 + 0.1 * std::sin(kTwoPi * (nowMs - startMs_) / 13000.0));
  if (key == "TRosee") return Fixed2(DewPoint(mean, Humidity(nowMs)));
  if (key.size() >= 2 && key[0] == 'T' && key.find_first_not_of("0123456789", 1) == std::string::npos) {
    int i = std::stoi(key.substr(1));
    if (i < 1 || i > kSensors) return {};
    return Fixed2(i <= fitted ? Sensor(i, nowMs) : 0.0);
  }
  return {};
}

float TempcheckModel::Sensor(int i, uint64_t nowMs) const {
  double t = static_cast<double>(nowMs - startMs_) / 1000.0;
  double phase = options_.seed * 1.3 + i * 0.4;
  double offset = 0.05 * ((i * 7 + static_cast<int>(options_.seed)) % 9 - 4);  // each sensor its place
  return static_cast<float>(options_.temperature + offset +
                            1.0 * std::sin(kTwoPi * t / 90.0 + options_.seed) +
                            0.05 * std::sin(kTwoPi * t / 11.0 + phase));
}

float TempcheckModel::Humidity(uint64_t nowMs) const {
  double t = static_cast<double>(nowMs - startMs_) / 1000.0;
  return static_cast<float>(options_.humidity + 6.0 * std::sin(kTwoPi * t / 60.0 + options_.seed * 0.7));
}

// Lower-case letters, digits and blanks: never CR, LF or "=".
std::string TempcheckModel::Noise(size_t count) {
  return NoiseText(&noiseState_, count, "abcdefghijklmnopqrstuvwxyz0123456789 .,;:-");
}

void TempcheckModel::Queue(const std::string& answer, uint64_t nowMs) {
  out_.Push(answer, nowMs + options_.answerDelayMs, faults_.splitParts, faults_.splitGapMs);
}

}  // namespace sim
