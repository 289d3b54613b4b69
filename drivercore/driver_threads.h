// The pieces of the driver skeleton's two helper threads, apart from the threads themselves so
// that they run in tests: the message dispatch and the watchdog's watch.
#pragma once
#include <atomic>
#include <cstdint>

#include "drivercore/channel_table.h"
#include "drivercore/driver.h"
#include "platform/clock.h"
#include "platform/thread_queue.h"

namespace drv {

constexpr uint32_t kWatchdogLimitMs = 6000;
constexpr uint32_t kWatchdogPeriodMs = 200;

enum class MessageAction { Continue, Quit };

// One message of the driver's message thread: 1025 calls CloseDevice and asks to quit; 1026 of a
// variable registered by this driver calls OnChannelMessage (any other variable is ignored);
// 1028 calls ShowDriverWindow. Other messages are ignored.
MessageAction DispatchDriverMessage(const plat::Msg& msg, Driver& driver, const ChannelTable& table);

// The message thread's loop; returns when the queue is closed, calls quit() on 1025.
void RunMessageLoop(Driver& driver, const ChannelTable& table, void (*quit)());

// Sleeps 200 ms at a time while enabled is true; true as soon as more than 6000 ms have passed
// since lastCycle, false when enabled became false.
bool WatchCycles(plat::Clock& clock, const bool& enabled, const std::atomic<uint32_t>& lastCycle);

}  // namespace drv
