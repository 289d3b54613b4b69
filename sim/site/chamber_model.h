// A chamber controller's variables as they move during a test, in virtual time: the set point
// ramps from level to level and holds, the chamber temperature follows it with a lag, the
// humidity follows its own set point, and now and then an alarm stops the chamber for a while.
// The same seed always gives the same run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

struct ChamberState {
  float setPoint = 23;      // ConsCuve, 'C
  float temperature = 23;   // Tcuve, 'C
  float humiditySet = 50;   // ConsHum, %RH
  float humidity = 50;      // HumCuve, %RH
  bool running = true;      // Marche_Arret
  int segment = 1;          // Numeroseg
  std::string alarm;        // Defaut, "" when none
  double elapsed = 0;       // TpsTot_Ecoulé, s of running
};

class ChamberModel {
 public:
  explicit ChamberModel(uint32_t seed);
  // Moves the chamber on by dt seconds (dt up to a few seconds keeps it smooth).
  void Advance(double dt);
  const ChamberState& State() const { return state_; }

  // Each segment ramps for kRampSeconds to its level, then holds for kHoldSeconds.
  static constexpr double kRampSeconds = 40;
  static constexpr double kHoldSeconds = 20;
  // An alarm lasts kAlarmSeconds; one starts on average every kMeanAlarmGap seconds.
  static constexpr double kAlarmSeconds = 12;
  static constexpr double kMeanAlarmGap = 90;

 private:
  float Level(int segment) const;
  double Random();  // uniform in [0, 1)

  uint64_t rng_;
  size_t levelOffset_;  // seeds start the level cycle at different levels (never at the room's)
  ChamberState state_;
  double inSegment_ = 0;
  float from_;
  double alarmLeft_ = 0;
  double nextAlarm_ = 0;
};

}  // namespace sim
