#include "drivercore/driver_threads.h"

#include <gtest/gtest.h>

#include <thread>

#include "chanmgr/chanmgr.h"

namespace drv {
namespace {

struct CallLog : Driver {
  CallLog() : Driver(DriverSettings{}) {}
  ChannelDef GetChannelDef(int) override { return {}; }
  bool OpenDevice(std::string*) override { return true; }
  void CloseDevice() override { ++closes; }
  void OnChannelMessage(int, const uint32_t*, int) override { ++changes; }
  void ShowDriverWindow() override { ++shows; }
  int closes = 0, changes = 0, shows = 0;
};

TEST(DispatchDriverMessage, QuitShowAndForeignChanges) {
  CallLog d;
  ChannelTable table(16);
  EXPECT_EQ(DispatchDriverMessage({kMsgChange, 3, 0x41200000}, d, table), MessageAction::Continue);
  EXPECT_EQ(DispatchDriverMessage({kMsgChange, uint64_t{1} << 40, 0}, d, table), MessageAction::Continue);
  EXPECT_EQ(d.changes, 0);  // no channel of this driver: ignored
  EXPECT_EQ(DispatchDriverMessage({kMsgShow, 0, 0}, d, table), MessageAction::Continue);
  EXPECT_EQ(DispatchDriverMessage({kMsgShow, 0, 0}, d, table), MessageAction::Continue);
  EXPECT_EQ(d.shows, 2);
  EXPECT_EQ(DispatchDriverMessage({1027, 0, 0}, d, table), MessageAction::Continue);
  EXPECT_EQ(d.closes, 0);
  EXPECT_EQ(DispatchDriverMessage({kMsgQuit, 0, 0}, d, table), MessageAction::Quit);
  EXPECT_EQ(d.closes, 1);
}

TEST(WatchCycles, FiresOnlyAfterMoreThan6000MsWithoutCycle) {
  plat::ManualClock clock(1000);  // every sleep moves virtual time by its length
  bool enabled = true;
  std::atomic<uint32_t> last{1000};
  EXPECT_TRUE(WatchCycles(clock, enabled, last));
  EXPECT_EQ(clock.NowMs() - 1000, 6200u);  // 6000 is not more than 6000
}

TEST(WatchCycles, WrapOfTheMillisecondCounterIsNoTimeout) {
  plat::ManualClock clock(0xFFFFF000u);
  bool enabled = true;
  std::atomic<uint32_t> last{0xFFFFF000u};
  EXPECT_TRUE(WatchCycles(clock, enabled, last));
  EXPECT_EQ(clock.NowMs() - 0xFFFFF000u, 6200u);
}

// Virtual time that only moves when the test moves it, the watchdog sleeping in its own thread.
TEST(WatchCycles, CyclesKeepItQuietUntilTheyStop) {
  plat::ManualClock clock(0, false);
  bool enabled = true;
  std::atomic<uint32_t> last{0};
  std::atomic<int> result{-1};
  std::thread watchdog([&] { result = WatchCycles(clock, enabled, last); });
  for (int cycle = 0; cycle < 100; ++cycle) {  // 20 s of cycles, 200 ms apart
    while (clock.Sleepers() == 0) std::this_thread::yield();
    last = clock.NowMs() + 200;
    clock.Advance(200);
  }
  EXPECT_EQ(result, -1);
  while (result == -1) {  // the cycles stop
    if (clock.Sleepers() > 0) clock.Advance(200);
    std::this_thread::yield();
  }
  watchdog.join();
  EXPECT_EQ(result, 1);
  EXPECT_GT(clock.NowMs() - last, 6000u);
}

TEST(WatchCycles, DisablingEndsTheWatch) {
  plat::ManualClock clock(0, false);
  bool enabled = true;
  std::atomic<uint32_t> last{0};
  std::atomic<int> result{-1};
  std::thread watchdog([&] { result = WatchCycles(clock, enabled, last); });
  while (clock.Sleepers() == 0) std::this_thread::yield();
  std::atomic_ref<bool>(enabled).store(false);
  clock.Advance(200);
  watchdog.join();
  EXPECT_EQ(result, 0);
}

// A cycle that starts between the watchdog's look at the clock and its look at the last cycle's
// time: the last cycle is then later than "now", which is no time-out.
TEST(WatchCycles, CycleStartingWhileTheWatchdogLooksIsNoTimeout) {
  struct RacingClock : plat::Clock {
    uint32_t now = 5000;
    int sleeps = 0;
    std::atomic<uint32_t>* last = nullptr;
    bool* enabled = nullptr;
    uint32_t NowMs() override {
      uint32_t seen = now;
      now += 1;
      last->store(now);  // the main thread's cycle starts a millisecond later
      return seen;
    }
    void SleepMs(uint32_t ms) override {
      now += ms;
      if (++sleeps == 50) *enabled = false;
    }
  };
  RacingClock clock;
  bool enabled = true;
  std::atomic<uint32_t> last{5000};
  clock.last = &last;
  clock.enabled = &enabled;
  EXPECT_FALSE(WatchCycles(clock, enabled, last));
  EXPECT_EQ(clock.sleeps, 50);
}

TEST(WatchCycles, NeverRunsWhenDisabled) {
  plat::ManualClock clock;
  bool enabled = false;
  std::atomic<uint32_t> last{0};
  EXPECT_FALSE(WatchCycles(clock, enabled, last));
  EXPECT_EQ(clock.NowMs(), 0u);
}

}  // namespace
}  // namespace drv
