#include "platform/thread_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/instance.h"
#include "platform/process.h"
#include "platform/testing/instance_support.h"
#include "platform/testing/wait.h"

namespace {

using plat::Msg;
using plat::testing::Channel;
using plat::testing::Child;
using plat::testing::WaitUntil;

constexpr uint32_t kData = 1026;

bool QueueObjectExists(plat::ThreadId tid) {
  struct stat st {};
  return stat(("/dev/shm" + plat::ShmName("q." + std::to_string(tid))).c_str(), &st) == 0;
}

// Thread tid of this process is blocked in the kernel (state S in its stat line).
bool Sleeping(plat::ThreadId tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t end = line.rfind(')');  // the name in parentheses may hold spaces
  return end != std::string::npos && line.compare(end, 4, ") S ") == 0;
}

// Takes n messages and checks that they are kData with wParam 0..n-1 and lParam = -wParam.
bool TakeInOrder(uint32_t n) {
  Msg m{};
  for (uint32_t i = 0; i < n; ++i) {
    if (plat::GetMessage(&m) != static_cast<int>(kData) || m.wParam != i ||
        m.lParam != -static_cast<int64_t>(i)) {
      return false;
    }
  }
  return true;
}

// A child's body: makes its queue, sends its TID and waits to be killed.
std::function<int()> QueueOwner(Channel& tid) {
  return [&tid] {
    if (!plat::EnsureMessageQueue()) return 1;
    tid.Send(plat::GetCurrentThreadId());
    pause();
    return 0;
  };
}

TEST(ThreadQueue, AnotherProcessPostsTenThousandThatAllArriveInOrder) {
  Channel tid, go;
  Child reader([&] {
    if (!plat::EnsureMessageQueue()) return 1;
    tid.Send(plat::GetCurrentThreadId());
    uint64_t ignored;
    if (!go.Receive(&ignored)) return 2;
    if (!TakeInOrder(plat::kQueueCapacity)) return 3;
    Msg m{};
    return plat::GetMessage(&m) == 0 ? 0 : 4;  // closed after the last one
  });
  uint64_t t = 0;
  ASSERT_TRUE(tid.Receive(&t));
  for (uint32_t i = 0; i < plat::kQueueCapacity; ++i) {
    ASSERT_TRUE(plat::PostThreadMessage(t, kData, i, -static_cast<int64_t>(i))) << i;
  }
  EXPECT_EQ(plat::PendingMessages(t), static_cast<int>(plat::kQueueCapacity));
  EXPECT_FALSE(plat::PostThreadMessage(t, kData, 0, 0)) << "a full queue refuses at once";
  ASSERT_TRUE(plat::CloseMessageQueue(t));
  EXPECT_FALSE(plat::PostThreadMessage(t, kData, 0, 0)) << "a closed queue refuses";
  go.Send(1);
  EXPECT_EQ(reader.Wait(), 0);
}

TEST(ThreadQueue, ProducersInOtherProcessesKeepTheirOwnOrder) {
  constexpr int kProducers = 4;
  constexpr uint64_t kEach = 5000;
  ASSERT_TRUE(plat::EnsureMessageQueue());
  plat::ThreadId self = plat::GetCurrentThreadId();
  std::vector<std::unique_ptr<Child>> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.push_back(std::make_unique<Child>([=] {
      for (uint64_t i = 0; i < kEach; ++i) {
        while (!plat::PostThreadMessage(self, kData + p, i, p)) sched_yield();  // full: retry
      }
      return 0;
    }));
  }
  std::vector<uint64_t> next(kProducers, 0);
  Msg m{};
  for (uint64_t n = 0; n < kProducers * kEach; ++n) {
    ASSERT_GT(plat::GetMessageTimeout(&m, 20000), 0);
    int p = static_cast<int>(m.lParam);
    ASSERT_TRUE(p >= 0 && p < kProducers && m.message == kData + p);
    ASSERT_EQ(m.wParam, next[p]++) << "producer " << p;
  }
  for (auto& c : producers) EXPECT_EQ(c->Wait(), 0);
}

TEST(ThreadQueue, PostersKilledMidPostNeverWedgeTheQueue) {
  ASSERT_TRUE(plat::EnsureMessageQueue());
  plat::ThreadId self = plat::GetCurrentThreadId();
  for (int round = 0; round < 20; ++round) {
    {
      Channel started;
      Child poster([&] {
        started.Send(1);
        for (uint64_t i = 0;; ++i) {
          while (!plat::PostThreadMessage(self, kData, i, 0)) {
          }
        }
        return 0;
      });
      uint64_t ignored;
      ASSERT_TRUE(started.Receive(&ignored));
      usleep(200 + 150 * round);
      poster.Kill();
    }
    Msg m{};
    for (uint64_t i = 0; plat::PeekMessage(&m, true); ++i) {
      ASSERT_EQ(m.wParam, i) << "a killed poster left a hole or a torn message";
    }
    ASSERT_TRUE(plat::PostThreadMessage(self, kData + 1, 0, 0)) << "round " << round;
    ASSERT_EQ(plat::GetMessageTimeout(&m, 5000), static_cast<int>(kData + 1));
  }
}

// A poster stopped (SIGSTOP, a debugger) while it holds one ring's post lock holds up the posts
// to that ring only: not this process's posts to other threads, nor the queue of a new process.
TEST(ThreadQueue, APosterStoppedMidPostHoldsUpOnlyItsOwnRing) {
  ASSERT_TRUE(plat::EnsureMessageQueue());
  plat::ThreadId self = plat::GetCurrentThreadId();
  ASSERT_TRUE(plat::PostThreadMessage(self, kData, 0, 0));  // this process now has the ring mapped
  std::atomic<plat::ThreadId> other{0};
  std::thread otherThread([&] {
    plat::EnsureMessageQueue();
    other = plat::GetCurrentThreadId();
    Msg m{};
    while (plat::GetMessage(&m) > 0) {
    }
  });
  while (other == 0) sched_yield();
  Child poster([&] {
    for (;;) plat::PostThreadMessage(self, kData, 1, 0);  // a full ring is still locked for each try
    return 0;
  });
  auto pending = [&] { return plat::PendingMessages(self); };
  std::vector<std::future<int>> probes;  // held up until the poster goes on
  bool holds = false;
  for (int attempt = 0; attempt < 2000 && !holds; ++attempt) {
    poster.Stop();
    probes.push_back(std::async(std::launch::async, pending));
    holds = probes.back().wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout;
    if (!holds) poster.Continue();
  }
  if (holds) {
    Child next([] { return plat::EnsureMessageQueue() ? 0 : 1; });
    EXPECT_EQ(next.Wait(5000), 0) << "a new process's first queue waited";
    // Last: no fork may come while this post could hold this process's peers.
    auto post = std::async(std::launch::async, [&] { return plat::PostThreadMessage(other, kData, 2, 0); });
    EXPECT_EQ(post.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "a post to another thread waited";
    poster.Continue();
    EXPECT_TRUE(post.get());
  }
  poster.Kill();
  probes.clear();
  for (Msg m{}; plat::PeekMessage(&m, true);) {
  }
  ASSERT_TRUE(plat::CloseMessageQueue(other));
  otherThread.join();
  if (!holds) GTEST_SKIP() << "the poster was never caught holding the lock";
}

TEST(ThreadQueue, PostsToThreadsWithoutQueueFail) {
  std::latch made(1), done(1);
  std::atomic<plat::ThreadId> tid{0};
  std::thread bare([&] {
    tid = plat::GetCurrentThreadId();
    made.count_down();
    done.wait();
  });
  made.wait();
  EXPECT_FALSE(plat::PostThreadMessage(tid, kData, 1, 2)) << "a thread that made no queue";
  EXPECT_EQ(plat::PendingMessages(tid), -1);
  EXPECT_FALSE(plat::CloseMessageQueue(tid));
  EXPECT_FALSE(plat::PostThreadMessage(0x7ffffff0, kData, 1, 2)) << "no such thread";
  done.count_down();
  bare.join();
}

TEST(ThreadQueue, AThreadsQueueEndsWithIt) {
  std::atomic<plat::ThreadId> tid{0};
  std::thread([&] {
    plat::EnsureMessageQueue();
    tid = plat::GetCurrentThreadId();
  }).join();
  EXPECT_FALSE(QueueObjectExists(tid));
  EXPECT_FALSE(plat::PostThreadMessage(tid, kData, 1, 2));
}

// A process that ends at once (ExitProcess, from any thread, no destructors) removes the queues
// of all its threads, also of those still running.
TEST(ThreadQueue, AProcessEndingAtOnceRemovesEveryQueueOfItsThreads) {
  Channel tids;
  Child child([&]() -> int {
    plat::EnsureMessageQueue();
    std::atomic<bool> ready{false};
    std::thread other([&] {
      plat::EnsureMessageQueue();
      tids.Send(plat::GetCurrentThreadId());
      ready = true;
      for (;;) plat::Sleep(1000);
    });
    while (!ready) plat::Sleep(1);
    tids.Send(plat::GetCurrentThreadId());
    plat::ExitProcess(7);
  });
  uint64_t a = 0, b = 0;
  ASSERT_TRUE(tids.Receive(&a));
  ASSERT_TRUE(tids.Receive(&b));
  EXPECT_EQ(child.Wait(), 7);
  EXPECT_FALSE(QueueObjectExists(a));
  EXPECT_FALSE(QueueObjectExists(b));
}

TEST(ThreadQueue, PostsToAKilledProcessFailAndItsQueueIsRemoved) {
  Channel tid;
  Child owner(QueueOwner(tid));
  uint64_t t = 0;
  ASSERT_TRUE(tid.Receive(&t));
  ASSERT_TRUE(plat::PostThreadMessage(t, kData, 1, 2)) << "alive: the post lands";
  owner.Kill();
  ASSERT_TRUE(QueueObjectExists(t)) << "a killed process cannot remove its queue";
  EXPECT_FALSE(plat::PostThreadMessage(t, kData, 1, 2));
  EXPECT_EQ(plat::PendingMessages(t), -1);
  EXPECT_FALSE(QueueObjectExists(t)) << "the stale queue is cleaned when found";
}

// Runs body as pid 1 of a new pid namespace, where the next pid can be chosen; 77 when the
// machine does not allow it.
int InPidNamespace(const std::function<int()>& body) {
  Child outer([&] {
    if (unshare(CLONE_NEWPID) != 0) return 77;
    Child init(body);
    return init.Wait(60000);
  });
  return outer.Wait(60000);
}

bool NextPidIs(pid_t pid) {
  int fd = open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string last = std::to_string(pid - 1);
  bool ok = write(fd, last.data(), last.size()) == static_cast<ssize_t>(last.size());
  close(fd);
  return ok;
}

// A killed thread's TID goes to a new thread of a process that swept the stale rings before
// the kill (a program's later thread): a poster that still has the dead ring mapped must reach
// the new thread's queue.
TEST(ThreadQueue, APostReachesTheNewThreadOfAReusedTid) {
  int rc = InPidNamespace([] {
    Channel firstTid, swept, go, secondTid;
    Child first(QueueOwner(firstTid));
    uint64_t t = 0;
    if (!firstTid.Receive(&t) || !plat::PostThreadMessage(t, kData + 1, 0, 0)) return 3;
    Child second([&] {
      if (!plat::EnsureMessageQueue()) return 1;  // sweeps now, while the first thread lives
      swept.Send(1);
      uint64_t ignored = 0;
      if (!go.Receive(&ignored)) return 2;  // the first one is killed and the next pid set
      int got = -1;
      std::thread later([&] {
        if (!plat::EnsureMessageQueue()) return;
        secondTid.Send(plat::GetCurrentThreadId());
        Msg m{};
        got = plat::GetMessageTimeout(&m, 20000);
      });
      later.join();
      return got == static_cast<int>(kData) ? 0 : 2;
    });
    uint64_t ignored = 0;
    if (!swept.Receive(&ignored)) return 4;
    first.Kill();
    if (!NextPidIs(static_cast<pid_t>(t))) return 77;
    go.Send(1);
    uint64_t t2 = 0;
    if (!secondTid.Receive(&t2)) return 4;
    if (t2 != t) return 77;
    if (!plat::PostThreadMessage(t, kData, 0, 0)) return 5;
    return second.Wait() == 0 ? 0 : 6;
  });
  if (rc == 77) GTEST_SKIP() << "no private pid namespace, or the TID went to another thread (sanitizer)";
  EXPECT_EQ(rc, 0) << "5: the post went to the dead thread's ring";
}

TEST(ThreadQueue, TheNextProcessToMakeAQueueSweepsKilledProcessesRings) {
  Channel tid;
  Child owner(QueueOwner(tid));
  uint64_t t = 0;
  ASSERT_TRUE(tid.Receive(&t));
  owner.Kill();
  ASSERT_TRUE(QueueObjectExists(t));
  Child next([] { return plat::EnsureMessageQueue() ? 0 : 1; });
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_FALSE(QueueObjectExists(t));
}

TEST(ThreadQueue, PeekTimeoutAndCloseWithinOneProcess) {
  Msg m{};
  EXPECT_FALSE(plat::PeekMessage(&m, true));
  EXPECT_EQ(plat::GetMessageTimeout(&m, 20), -2);
  plat::ThreadId self = plat::GetCurrentThreadId();
  EXPECT_FALSE(plat::PostThreadMessage(self, 0, 1, 2)) << "message 0 is refused";
  ASSERT_TRUE(plat::PostThreadMessage(self, 1025, 7, -8));
  ASSERT_TRUE(plat::PostThreadMessage(self, 1028, 9, 10));
  ASSERT_TRUE(plat::PeekMessage(&m, false));
  EXPECT_EQ(m.message, 1025u);
  EXPECT_EQ(plat::PendingMessages(self), 2);
  ASSERT_TRUE(plat::CloseMessageQueue(self));
  EXPECT_EQ(plat::GetMessage(&m), 1025);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, -8);
  EXPECT_EQ(plat::GetMessage(&m), 1028);
  EXPECT_EQ(plat::GetMessage(&m), 0);
  EXPECT_EQ(plat::GetMessage(&m), 0);
}

TEST(ThreadQueue, AClosingThreadWakesAWaitingReader) {
  std::atomic<plat::ThreadId> tid{0};
  std::atomic<int> got{-5};
  std::thread reader([&] {
    plat::EnsureMessageQueue();
    tid = plat::GetCurrentThreadId();
    Msg m{};
    got = plat::GetMessage(&m);
  });
  while (tid == 0) sched_yield();
  ASSERT_TRUE(WaitUntil([&] { return Sleeping(tid); })) << "the reader waits in GetMessage";
  ASSERT_TRUE(plat::CloseMessageQueue(tid));
  reader.join();
  EXPECT_EQ(got, 0);
}

}  // namespace
