#include "sim/site/chamber_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace sim {
namespace {

TEST(ChamberModelTest, TheSameSeedGivesTheSameRunAnotherSeedAnother) {
  ChamberModel a(7), b(7), c(8);
  for (int i = 0; i < 600; ++i) a.Advance(0.5), b.Advance(0.5), c.Advance(0.5);
  EXPECT_EQ(a.State().temperature, b.State().temperature);
  EXPECT_EQ(a.State().alarm, b.State().alarm);
  EXPECT_NE(a.State().temperature, c.State().temperature);
}

TEST(ChamberModelTest, TemperatureFollowsTheSetPointRampAndAlarmsStopTheChamber) {
  ChamberModel m(1);
  std::set<float> setPoints;
  std::set<std::string> alarms;
  bool stoppedInAlarm = false, runningWithAlarm = false;
  const double step = 0.5;
  for (double t = 0; t < 900; t += step) {
    m.Advance(step);
    const ChamberState& s = m.State();
    setPoints.insert(s.setPoint);
    if (!s.alarm.empty()) alarms.insert(s.alarm), stoppedInAlarm |= !s.running;
    runningWithAlarm |= s.running && !s.alarm.empty();
  }
  EXPECT_GT(setPoints.size(), 100u) << "the set point ramps, it does not only step";
  EXPECT_GT(m.State().segment, 5);
  EXPECT_FALSE(alarms.empty());
  EXPECT_TRUE(stoppedInAlarm);
  EXPECT_FALSE(runningWithAlarm);
}

TEST(ChamberModelTest, TheChamberReachesAHeldLevel) {
  ChamberModel m(5);  // the level cycle's start: 60 'C
  // Through the first ramp (from the room's 23 'C) to the end of its hold: only the running
  // time counts towards the segment.
  while (m.State().elapsed < ChamberModel::kRampSeconds + ChamberModel::kHoldSeconds - 1) m.Advance(0.25);
  if (m.State().running) {
    EXPECT_NEAR(m.State().setPoint, 60, 0.01);
    EXPECT_NEAR(m.State().temperature, 60, 8);
  }
}

}  // namespace
}  // namespace sim
