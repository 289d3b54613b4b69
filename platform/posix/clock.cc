#include "platform/clock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace plat {

uint32_t timeGetTime() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void Sleep(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  // An absolute deadline, so that signals interrupting the sleep do not stretch it.
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

namespace {

class RealClock : public Clock {
 public:
  uint32_t NowMs() override { return timeGetTime(); }
  void SleepMs(uint32_t ms) override { Sleep(ms); }
};

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

// Virtual time is kept in 64 bits so that deadlines compare by order; NowMs wraps like the
// real counter.
struct ManualClock::State {
  std::mutex mu;
  std::condition_variable moved;
  uint64_t now;
  bool autoAdvance;
  int sleepers = 0;
};

ManualClock::ManualClock(uint32_t start, bool autoAdvance) : state_(new State{{}, {}, start, autoAdvance}) {}

ManualClock::~ManualClock() { delete state_; }

uint32_t ManualClock::NowMs() {
  std::lock_guard<std::mutex> lock(state_->mu);
  return static_cast<uint32_t>(state_->now);
}

void ManualClock::SleepMs(uint32_t ms) {
  std::unique_lock<std::mutex> lock(state_->mu);
  if (state_->autoAdvance) {
    state_->now += ms;
    state_->moved.notify_all();
    return;
  }
  uint64_t deadline = state_->now + ms;
  ++state_->sleepers;
  state_->moved.notify_all();  // a test waiting for Sleepers() to rise
  state_->moved.wait(lock, [&] { return state_->now >= deadline; });
  --state_->sleepers;
  state_->moved.notify_all();
}

void ManualClock::Advance(uint32_t ms) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->now += ms;
  state_->moved.notify_all();
}

int ManualClock::Sleepers() {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->sleepers;
}

}  // namespace plat
