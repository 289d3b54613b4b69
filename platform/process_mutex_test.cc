#include "platform/process_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/testing/instance_support.h"

namespace {

using plat::MutexLock;
using plat::testing::Channel;
using plat::testing::Child;

// A mutex and what it guards, in memory shared with forked children.
struct Shared {
  plat::ProcessMutex mutex;
  long counter;
};

Shared* MakeShared() {
  void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  auto* s = new (p) Shared{};
  EXPECT_TRUE(plat::InitProcessMutex(&s->mutex));
  return s;
}

// Takers in two processes, two threads each, with holds short enough that most of them meet
// the mutex held and spin: not one increment is lost.
TEST(ProcessMutex, TakersOfTwoProcessesNeverHoldItTogether) {
  constexpr int kPerThread = 5000;
  Shared* s = MakeShared();
  auto work = [s] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([s] {
        for (int i = 0; i < kPerThread; ++i) {
          if (plat::LockProcessMutex(&s->mutex) != MutexLock::Taken) std::abort();
          long seen = s->counter;
          std::atomic_signal_fence(std::memory_order_seq_cst);
          s->counter = seen + 1;
          plat::UnlockProcessMutex(&s->mutex);
        }
      });
    }
    for (std::thread& t : threads) t.join();
  };
  Child other([&] {
    work();
    return 0;
  });
  work();
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(s->counter, 4L * kPerThread);
}

// A holder killed while another process waits (first spinning, then asleep), or before it
// comes: the next taker is told, and the mutex is whole again once marked consistent.
TEST(ProcessMutex, AHolderThatDiesLeavesItToTheNextTakerWhoIsTold) {
  for (bool waiting : {true, false}) {
    Shared* s = MakeShared();
    Channel holding;
    Child holder([&] {
      if (plat::LockProcessMutex(&s->mutex) != MutexLock::Taken) return 1;
      holding.Send(1);
      for (;;) pause();
    });
    uint64_t v = 0;
    ASSERT_TRUE(holding.Receive(&v));
    // The taker repairs nothing here: it marks the mutex whole and gives it back.
    std::atomic<int> got{-1};
    auto take = [&] {
      got = int(plat::LockProcessMutex(&s->mutex));
      if (got == int(MutexLock::TakenFromDeadHolder)) plat::MarkProcessMutexConsistent(&s->mutex);
      if (got != int(MutexLock::Failed)) plat::UnlockProcessMutex(&s->mutex);
    };
    std::thread taker;
    if (waiting) {
      taker = std::thread(take);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past its spin: asleep
      EXPECT_EQ(got.load(), -1) << "taken while held";
    }
    holder.Kill();
    if (waiting) {
      taker.join();
    } else {
      take();
    }
    EXPECT_EQ(got.load(), int(MutexLock::TakenFromDeadHolder)) << "waiting " << waiting;
    EXPECT_EQ(plat::LockProcessMutex(&s->mutex), MutexLock::Taken);
    plat::UnlockProcessMutex(&s->mutex);
  }
}

}  // namespace
