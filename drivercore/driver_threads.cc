#include "drivercore/driver_threads.h"

#include "chanmgr/chanmgr.h"

namespace drv {

MessageAction DispatchDriverMessage(const plat::Msg& msg, Driver& driver, const ChannelTable& table) {
  switch (msg.message) {
    case kMsgQuit:
      driver.CloseDevice();
      return MessageAction::Quit;
    case kMsgChange: {
      int channel = table.ChannelOf(msg.wParam);
      if (channel >= 0) {
        uint32_t value = static_cast<uint32_t>(msg.lParam);
        driver.OnChannelMessage(channel, &value, static_cast<int>(msg.wParam));
      }
      return MessageAction::Continue;
    }
    case kMsgShow:
      driver.ShowDriverWindow();
      return MessageAction::Continue;
    default:
      return MessageAction::Continue;
  }
}

void RunMessageLoop(Driver& driver, const ChannelTable& table, void (*quit)()) {
  for (;;) {
    plat::Msg msg{};
    int r = plat::GetMessage(&msg);
    if (r == 0) return;
    if (r < 0) {
      plat::Sleep(50);  // no queue yet: keep waiting without spinning
      continue;
    }
    if (DispatchDriverMessage(msg, driver, table) == MessageAction::Quit) quit();
  }
}

bool WatchCycles(plat::Clock& clock, const bool& enabled, const std::atomic<uint32_t>& lastCycle) {
  std::atomic_ref<bool> on(const_cast<bool&>(enabled));
  while (on.load(std::memory_order_relaxed)) {
    clock.SleepMs(kWatchdogPeriodMs);
    // The cycle's time first, then the clock; a cycle that starts in between is later than
    // "now", a negative age and no time-out.
    const uint32_t last = lastCycle.load(std::memory_order_acquire);
    const auto age = static_cast<int32_t>(clock.NowMs() - last);
    if (age > static_cast<int32_t>(kWatchdogLimitMs)) return true;
  }
  return false;
}

}  // namespace drv
