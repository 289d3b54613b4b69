#include "platform/threads.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <string>

#include "platform/testing/instance_support.h"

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
  plat::StartThread(
      [&] {
        plat::SetCurrentThreadPriority(plat::ThreadPriority::Idle);
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        done.count_down();
      },
      plat::ThreadPriority::Lowest);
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

// Takes SCHED_FIFO away from the calling process, even from root.
void DropRealTimeRights() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_RTPRIO, &none);
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2]{};
  if (syscall(SYS_capget, &head, caps) != 0) return;
  caps[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
  syscall(SYS_capset, &head, caps);
}

TEST(Threads, WithoutRealTimeRightsTimeCriticalStaysNormalAndSaysSoOnce) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  plat::testing::Child child([&] {
    dup2(err[1], 2);
    DropRealTimeRights();
    bool applied = plat::SetCurrentThreadPriority(plat::ThreadPriority::TimeCritical) ||
                   plat::SetCurrentThreadPriority(plat::ThreadPriority::TimeCritical);
    return !applied && sched_getscheduler(0) == SCHED_OTHER ? 0 : 1;
  });
  close(err[1]);
  EXPECT_EQ(child.Wait(), 0);
  char buf[512];
  ssize_t n = read(err[0], buf, sizeof buf);
  close(err[0]);
  std::string said(buf, n > 0 ? static_cast<size_t>(n) : 0);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("normal priority"), std::string::npos) << said;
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
