// Time as the programs see it: a 32-bit millisecond counter that wraps (timeGetTime), sleeps,
// and an injectable clock so that code with fixed delays is unit-tested in virtual time.
#pragma once
#include <cstdint>

namespace plat {

// A time-out that never runs out (INFINITE), for every wait of this layer.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Milliseconds of CLOCK_MONOTONIC, truncated to 32 bits: it wraps after about 49.7 days, so
// callers compare times by unsigned difference (now - then), never by order.
uint32_t timeGetTime();

// Sleeps at least ms milliseconds; Sleep(0) gives up the rest of the time slice (sched_yield).
void Sleep(uint32_t ms);

// The clock that time-dependent code takes as a parameter. SystemClock() is the real one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

Clock& SystemClock();

// Virtual time for tests. NowMs() only moves when Advance() is called or, with auto-advance
// on, when a thread sleeps (the sleep then returns at once, time having moved by ms). With
// auto-advance off a sleeper blocks until other threads Advance() the clock past its deadline.
class ManualClock : public Clock {
 public:
  explicit ManualClock(uint32_t start = 0, bool autoAdvance = true);
  ~ManualClock() override;
  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override;
  void Advance(uint32_t ms);
  // Number of threads currently blocked in SleepMs (auto-advance off); lets a test wait until
  // the code under test has reached its sleep before moving time.
  int Sleepers();

 private:
  struct State;
  State* state_;
};

}  // namespace plat
