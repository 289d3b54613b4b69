#include "platform/threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <latch>

#include "platform/instance_test_support.h"

namespace {

TEST(Threads, AStartedThreadTakesMessagesPostedAtOnce) {
  std::atomic<int> got{0};
  std::latch done(1);
  plat::ThreadId tid = plat::StartThread([&] {
    plat::Msg m{};
    while (plat::GetMessage(&m) > 0) got += static_cast<int>(m.wParam);
    done.count_down();
  });
  ASSERT_NE(tid, 0u);
  ASSERT_TRUE(plat::PostThreadMessage(tid, 1026, 40, 0));
  ASSERT_TRUE(plat::PostThreadMessage(tid, 1026, 2, 0));
  ASSERT_TRUE(plat::CloseMessageQueue(tid));
  done.wait();
  EXPECT_EQ(got, 42);
}

TEST(Threads, LowerPrioritiesLowerOnlyTheCallingThreadsNiceValue) {
  int mine = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  std::atomic<int> nice{-100};
  std::latch done(1);
  plat::StartThread([&] {
    plat::SetCurrentThreadPriority(plat::ThreadPriority::Idle);
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    done.count_down();
  }, plat::ThreadPriority::Lowest);
  done.wait();
  EXPECT_EQ(nice, 19);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), mine) << "the test thread kept its own";
}

TEST(Threads, TimeCriticalIsFifoWhenAllowedElseNormal) {
  std::atomic<int> policy{-1};
  std::atomic<bool> applied{false};
  std::latch done(1);
  plat::StartThread([&] {
    applied = plat::SetCurrentThreadPriority(plat::ThreadPriority::TimeCritical);
    policy = sched_getscheduler(0);
    done.count_down();
  });
  done.wait();
  EXPECT_EQ(policy, applied ? SCHED_FIFO : SCHED_OTHER);
}

TEST(Threads, AffinityBindsEveryThreadOfTheProcess) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (!CPU_ISSET(0, &all)) GTEST_SKIP() << "CPU 0 is not ours";
  std::latch bound(1), checked(1);
  std::atomic<bool> onlyCpu0{false};
  plat::StartThread([&] {
    bound.wait();
    cpu_set_t mine;
    sched_getaffinity(0, sizeof mine, &mine);
    onlyCpu0 = CPU_COUNT(&mine) == 1 && CPU_ISSET(0, &mine);
    checked.count_down();
  });
  ASSERT_TRUE(plat::SetProcessAffinityMask(1));
  bound.count_down();
  checked.wait();
  EXPECT_TRUE(onlyCpu0) << "a thread started before the call";
  plat::YieldThread();
}

}  // namespace
