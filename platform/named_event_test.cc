#include "platform/named_event.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/testing/instance_support.h"

namespace {

using plat::NamedEvent;
using plat::WaitResult;
using plat::testing::Channel;
using plat::testing::Child;

TEST(NamedEvent, EachOfFourWaitingProcessesWakesOncePerSignalAndFailsWhenClosed) {
  constexpr int kWaiters = 4;
  constexpr int kSignals = 100;
  NamedEvent tick = NamedEvent::Create("Tick 500");
  ASSERT_TRUE(tick.Valid());
  std::vector<std::unique_ptr<Channel>> acks;
  std::vector<std::unique_ptr<Child>> waiters;
  for (int w = 0; w < kWaiters; ++w) {
    acks.push_back(std::make_unique<Channel>());
    Channel* ack = acks.back().get();
    waiters.push_back(std::make_unique<Child>([ack] {
      NamedEvent ev = NamedEvent::Open("Tick 500");
      if (!ev.Valid()) return 201;
      ack->Send(0);
      int wakes = 0;
      while (ev.Wait(10000) == WaitResult::Signaled) ack->Send(++wakes);
      if (NamedEvent::Open("Tick 500").Valid()) return 202;
      return ev.Wait(0) == WaitResult::Failed ? wakes : 203;  // closed: still failing, at once
    }));
  }
  uint64_t v = 0;
  for (auto& ack : acks) ASSERT_TRUE(ack->Receive(&v));
  for (int s = 1; s <= kSignals; ++s) {
    tick.Signal();
    for (auto& ack : acks) {
      ASSERT_TRUE(ack->Receive(&v));
      ASSERT_EQ(v, static_cast<uint64_t>(s)) << "one wake per signal";
    }
  }
  tick.CloseForAll();
  for (auto& w : waiters) EXPECT_EQ(w->Wait(), kSignals);
}

TEST(NamedEvent, MissedSignalsCoalesceIntoOne) {
  NamedEvent creator = NamedEvent::Create("cycle");
  NamedEvent ev = NamedEvent::Open("cycle");
  ASSERT_TRUE(ev.Valid());
  EXPECT_EQ(ev.Wait(0), WaitResult::Timeout) << "no signal since it was opened";
  for (int i = 0; i < 3; ++i) creator.Signal();
  EXPECT_EQ(ev.Wait(0), WaitResult::Signaled);
  EXPECT_EQ(ev.Wait(20), WaitResult::Timeout);
  creator.Signal();
  EXPECT_EQ(ev.Wait(), WaitResult::Signaled);
}

TEST(NamedEvent, OpenNeedsALiveCreatorAndOnlyOneCreatorAtATime) {
  EXPECT_FALSE(NamedEvent::Open("absent").Valid());
  {
    NamedEvent first = NamedEvent::Create("tick");
    ASSERT_TRUE(first.Valid());
    EXPECT_FALSE(NamedEvent::Create("tick").Valid());
    NamedEvent moved = std::move(first);
    EXPECT_FALSE(first.Valid());
    EXPECT_TRUE(NamedEvent::Open("tick").Valid());
  }
  EXPECT_FALSE(NamedEvent::Open("tick").Valid()) << "its creator's handle is gone";
  EXPECT_TRUE(NamedEvent::Create("tick").Valid());
}

TEST(NamedEvent, AWaiterNoticesACreatorThatDiedWithoutClosing) {
  Channel ready;
  Child manager([&] {
    NamedEvent ev = NamedEvent::Create("tick");
    ready.Send(ev.Valid());
    pause();
    return 0;
  });
  uint64_t ok = 0;
  ASSERT_TRUE(ready.Receive(&ok) && ok);
  NamedEvent ev = NamedEvent::Open("tick");
  ASSERT_TRUE(ev.Valid());
  manager.Kill();
  EXPECT_EQ(ev.Wait(), WaitResult::Failed);
  EXPECT_FALSE(NamedEvent::Open("tick").Valid());
  EXPECT_TRUE(NamedEvent::Create("tick").Valid()) << "a new creator takes the name over";
}

}  // namespace
