// Writers killed at random points, many times: the next Access() comes within a second, and
// the table (rows, name index, counts, texts) is whole every time.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "chanmgr/chanmgr.h"
#include "chanmgr/check.h"
#include "chanmgr/table.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/child_process.h"

namespace {

using chanmgr_testing::InstanceOptions;
using chanmgr_testing::PrivateInstance;
using plat::testing::ChildProcess;
using Clock = std::chrono::steady_clock;

// Every text the writers leave is "<a>|<a>", or empty.
bool TextsWhole(std::string* bad) {
  for (int i = 0; i < GetMAXVAR(); ++i) {
    char text[200];
    if (GetTypeV(i) != kTypeText || GetV(i, text, sizeof(text)) == 0 || !*text) continue;
    std::string s = text;
    size_t bar = s.find('|');
    if (bar == std::string::npos || s.substr(0, bar) != s.substr(bar + 1)) {
      *bad = s;
      return false;
    }
  }
  return true;
}

TEST(KilledWriters, TableStaysWholeAndLockComesBackWithinASecond) {
  PrivateInstance instance(InstanceOptions{.maxVar = 96, .sweepPeriod = 20});
  ASSERT_TRUE(instance.Ready());
  std::mt19937 rng(12345);
  constexpr int kWriters = 3;
  constexpr int kKills = 300;
  std::unique_ptr<ChildProcess> writers[kWriters];
  unsigned seed = 1;
  auto start = [&](int w) {
    writers[w] =
        std::make_unique<ChildProcess>(std::vector<std::string>{QR_PEER, "stress", std::to_string(seed++)});
  };
  for (int w = 0; w < kWriters; ++w) start(w);
  chanmgr::Table* table = chanmgr::Current();
  ASSERT_NE(table, nullptr);
  double worstMs = 0;
  uint32_t selfEnded = 0;
  for (int k = 0; k < kKills; ++k) {
    std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 3000));
    int w = static_cast<int>(rng() % kWriters);
    // Also reaps one that ended itself mid-change (exit code 9).
    if (writers[w]->Kill() == 9) ++selfEnded;
    auto t0 = Clock::now();
    ASSERT_TRUE(Access());
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    worstMs = std::max(worstMs, ms);
    std::string why;
    bool whole = chanmgr::CheckTable(*table, &why);
    Release();
    ASSERT_TRUE(whole) << "after kill " << k << ": " << why;
    ASSERT_LT(ms, 1000.0) << "after kill " << k;
    ASSERT_TRUE(TextsWhole(&why)) << "torn text after kill " << k << ": " << why;
    start(w);
  }
  for (auto& w : writers) selfEnded += w->Kill() == 9;
  const chanmgr::Header& h = *table->header;
  EXPECT_GT(h.repairs, 0u) << "some kills must have hit a writer inside the lock";
  // A writer that ends itself leaves a change just saved, or whole but not committed.
  EXPECT_GT(h.undone, 0u) << "some half-done changes must have been undone";
  std::printf(
      "%d kills, %u repairs, %u changes undone (%u of writers that ended themselves), "
      "slowest Access %.1f ms\n",
      kKills, h.repairs, h.undone, selfEnded, worstMs);
}

}  // namespace
