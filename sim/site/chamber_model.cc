#include "sim/site/chamber_model.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr float kLevels[] = {60, 85, -10, 40, 5, 23};
constexpr float kRoom = 23;
constexpr float kHumidityLevels[] = {50, 85, 30, 60};
constexpr double kTemperatureLag = 15;  // s
constexpr double kHumidityLag = 25;     // s
constexpr const char* kAlarms[] = {"Surchauffe", "Defaut ventilation", "Porte ouverte"};

}  // namespace

ChamberModel::ChamberModel(uint32_t seed)
    : rng_(0x9E3779B97F4A7C15ull * (seed + 1)), levelOffset_(seed % (std::size(kLevels) - 1)) {
  state_.setPoint = state_.temperature = from_ = kRoom;
  nextAlarm_ = 20 + Random() * kMeanAlarmGap;
}

float ChamberModel::Level(int segment) const {
  return kLevels[(static_cast<size_t>(segment - 1) + levelOffset_) % std::size(kLevels)];
}

double ChamberModel::Random() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return static_cast<double>(rng_ >> 11) / 9007199254740992.0;
}

void ChamberModel::Advance(double dt) {
  ChamberState& s = state_;
  if (alarmLeft_ > 0) {
    alarmLeft_ -= dt;
    if (alarmLeft_ <= 0) s.alarm.clear(), s.running = true;
  } else if ((nextAlarm_ -= dt) <= 0) {
    s.alarm = kAlarms[static_cast<size_t>(Random() * std::size(kAlarms))];
    s.running = false;
    alarmLeft_ = kAlarmSeconds;
    nextAlarm_ = kMeanAlarmGap * (0.5 + Random());
  }
  if (s.running) {
    s.elapsed += dt;
    inSegment_ += dt;
    if (inSegment_ >= kRampSeconds + kHoldSeconds) {
      inSegment_ -= kRampSeconds + kHoldSeconds;
      from_ = Level(s.segment);
      ++s.segment;
    }
    double f = std::min(1.0, inSegment_ / kRampSeconds);
    s.setPoint = static_cast<float>(from_ + (Level(s.segment) - from_) * f);
    s.humiditySet = kHumidityLevels[static_cast<size_t>(s.segment - 1) % std::size(kHumidityLevels)];
  }
  // Stopped, the chamber drifts back to the room.
  double tTarget = s.running ? s.setPoint : 22.0;
  double hTarget = s.running ? s.humiditySet : 45.0;
  s.temperature += static_cast<float>((tTarget - s.temperature) * (1 - std::exp(-dt / kTemperatureLag)) +
                                      (Random() - 0.5) * 0.05);
  s.humidity += static_cast<float>((hTarget - s.humidity) * (1 - std::exp(-dt / kHumidityLag)) +
                                   (Random() - 0.5) * 0.1);
  s.humidity = std::clamp(s.humidity, 0.0f, 100.0f);
}

}  // namespace sim
