#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Clock, SleepWaitsAtLeastItsTimeAndTheCounterMovesWithIt) {
  uint32_t before = plat::timeGetTime();
  plat::Sleep(20);
  plat::Sleep(0);  // only yields
  EXPECT_GE(plat::timeGetTime() - before, 20u);
  uint32_t sys = plat::SystemClock().NowMs();
  plat::SystemClock().SleepMs(5);
  EXPECT_GE(plat::SystemClock().NowMs() - sys, 5u);
}

TEST(Clock, ManualClockAdvancesBySleepingAndWrapsLikeTheRealCounter) {
  plat::ManualClock clock(0xFFFFF000u);
  uint32_t start = clock.NowMs();
  clock.SleepMs(6000);  // returns at once in virtual time
  EXPECT_EQ(clock.NowMs(), 0xFFFFF000u + 6000u);
  EXPECT_LT(clock.NowMs(), start) << "wrapped";
  EXPECT_EQ(clock.NowMs() - start, 6000u) << "differences survive the wrap";
  clock.Advance(1);
  EXPECT_EQ(clock.NowMs() - start, 6001u);
  EXPECT_EQ(clock.Sleepers(), 0);
}

TEST(Clock, ABlockingManualClockWakesASleeperOnlyPastItsDeadline) {
  plat::ManualClock clock(100, false);
  std::atomic<bool> woke{false};
  std::thread watchdog([&] {
    clock.SleepMs(6000);
    woke = true;
  });
  while (clock.Sleepers() == 0) std::this_thread::yield();
  clock.Advance(5999);
  EXPECT_EQ(clock.Sleepers(), 1);
  EXPECT_FALSE(woke);
  clock.Advance(1);
  watchdog.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.Sleepers(), 0);
  EXPECT_EQ(clock.NowMs(), 6100u);
}

}  // namespace
