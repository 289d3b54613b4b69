#include "drivers/probe485/probe_network.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace probe485 {
namespace {

constexpr const char* kGood = "RH= 45.3 %RH T= 22.1 'C\r\n";
constexpr uint32_t kAnswerMs = 20;

// A bus whose probes answer from a table, in virtual time: an answer takes kAnswerMs, a silent
// probe the whole read time-out.
class ScriptedBus : public BusLine {
 public:
  struct Request {
    int address;
    std::string bytes;
    uint32_t at;
  };
  ScriptedBus(plat::ManualClock& clock, uint32_t readTotalMs) : clock_(clock), readTotalMs_(readTotalMs) {}

  bool Open() override {
    ++opens;
    open = openable;
    return open;
  }
  bool IsOpen() const override { return open; }
  void Close() override { open = false; }
  bool ClearError() override {
    if (!open) return false;
    bool ok = !lineError;
    lineError = false;
    return ok;
  }
  void PurgeInput() override { pending.clear(); }
  bool Write(std::string_view r) override {
    if (!open) return false;
    int address = std::atoi(std::string(r.substr(5)).c_str());
    requests.push_back({address, std::string(r), clock_.NowMs()});
    auto a = answers.find(address);
    if (a != answers.end()) pending = a->second;
    return true;
  }
  void WaitSent() override { ++waits; }
  std::string Read(size_t maxBytes) override {
    if (!open) return {};
    clock_.SleepMs(pending.empty() ? readTotalMs_ : kAnswerMs);
    std::string r = pending.substr(0, maxBytes);
    pending.clear();
    return r;
  }

  // The start of each query of address (its first attempt).
  std::vector<uint32_t> QueryStarts(int address) const {
    std::vector<uint32_t> t;
    uint32_t last = 0;
    bool any = false;
    for (const auto& r : requests) {
      if (r.address != address) continue;
      if (!any || r.at - last > 2000) t.push_back(r.at);  // attempts of one query are close
      last = r.at;
      any = true;
    }
    return t;
  }

  std::map<int, std::string> answers;
  std::vector<Request> requests;
  std::string pending;
  bool openable = true, open = false, lineError = false;
  int opens = 0, waits = 0;

 private:
  plat::ManualClock& clock_;
  uint32_t readTotalMs_;
};

class RecordingSink : public VariableSink {
 public:
  struct Event {
    int variable;
    bool error;
    float value;
    uint32_t at;
  };
  explicit RecordingSink(plat::ManualClock& clock) : clock_(clock) {}
  void Write(int variable, float value) override { events.push_back({variable, false, value, clock_.NowMs()}); }
  void PutInError(int variable) override { events.push_back({variable, true, 0, clock_.NowMs()}); }
  std::vector<Event> Of(int variable) const {
    std::vector<Event> e;
    for (const auto& x : events)
      if (x.variable == variable) e.push_back(x);
    return e;
  }
  std::vector<Event> events;

 private:
  plat::ManualClock& clock_;
};

ProbeEntry Probe(int address, int temperatureVariable, int humidityVariable) {
  ProbeEntry p;
  p.address = address;
  p.temperatureVariable = temperatureVariable;
  p.humidityVariable = humidityVariable;
  return p;
}

class ProbeNetworkTest : public ::testing::Test {
 protected:
  explicit ProbeNetworkTest(uint32_t start = 1000000) : clock_(start) {}

  ProbeNetwork& Network(std::vector<ProbeEntry> probes) {
    network_ = std::make_unique<ProbeNetwork>(settings_, std::move(probes), bus_, sink_, clock_);
    return *network_;
  }
  // Steps until ms of virtual time have passed.
  void RunFor(uint32_t ms) {
    uint32_t start = clock_.NowMs();
    while (clock_.NowMs() - start < ms) network_->Step();
  }

  BusSettings settings_;
  plat::ManualClock clock_;
  ScriptedBus bus_{clock_, 400};
  RecordingSink sink_{clock_};
  std::unique_ptr<ProbeNetwork> network_;
};

TEST_F(ProbeNetworkTest, AProbeWithOnlyAHumidityNameGetsItsRequestAndOneWrite) {
  bus_.answers = {{0, kGood}, {5, kGood}};
  Network({Probe(0, 10, 11), Probe(5, -1, 12)});
  EXPECT_TRUE(network_->Step());
  EXPECT_TRUE(network_->Step());
  ASSERT_EQ(bus_.requests.size(), 2u);
  EXPECT_EQ(bus_.requests[0].bytes, "SEND 00\r\n");
  EXPECT_EQ(bus_.requests[1].bytes, "SEND 05\r\n");
  EXPECT_EQ(bus_.waits, 2);  // each request waits for its last byte to leave
  ASSERT_EQ(sink_.events.size(), 3u);
  EXPECT_EQ(sink_.Of(10)[0].value, 22.1f);
  EXPECT_EQ(sink_.Of(11)[0].value, 45.3f);
  EXPECT_EQ(sink_.Of(12)[0].value, 45.3f);
  auto f = network_->Counters().Read();
  EXPECT_EQ(f.total, 2u);
  EXPECT_EQ(f.good, 2u);
}

TEST_F(ProbeNetworkTest, AQueryPausesIdleTimeAndATurnWithoutQueryFiveMs) {
  bus_.answers = {{1, kGood}};
  Network({Probe(1, 10, 11), Probe(2, -1, -1)});
  uint32_t t0 = clock_.NowMs();
  EXPECT_TRUE(network_->Step());
  EXPECT_EQ(clock_.NowMs() - t0, kAnswerMs + 50);
  EXPECT_FALSE(network_->Step());  // a probe without variables is never queried
  EXPECT_EQ(clock_.NowMs() - t0, kAnswerMs + 50 + 5);
  EXPECT_FALSE(network_->Step());  // probe 1 is not due yet
  EXPECT_EQ(bus_.requests.size(), 1u);
}

TEST_F(ProbeNetworkTest, WithoutProbesTheLoopOnlySleeps) {
  Network({});
  uint32_t t0 = clock_.NowMs();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(network_->Step());
  EXPECT_EQ(clock_.NowMs() - t0, 50u);
  EXPECT_EQ(bus_.opens, 0);
}

TEST_F(ProbeNetworkTest, ASilentProbeGoesIntoErrorAtItsThirdFailedQueryAndIsThenQueriedEvery30s) {
  bus_.answers = {{1, kGood}};
  Network({Probe(1, 10, 11)});
  RunFor(10000);
  bus_.answers.clear();  // the probe falls silent
  size_t before = bus_.requests.size();
  RunFor(100000);
  std::vector<uint32_t> starts;
  for (size_t i = before; i < bus_.requests.size(); i += 3) {
    // Three attempts per failed query, Idle_Time after each read time-out.
    ASSERT_LT(i + 2, bus_.requests.size());
    EXPECT_EQ(bus_.requests[i + 1].at - bus_.requests[i].at, 400u + 50u);
    EXPECT_EQ(bus_.requests[i + 2].at - bus_.requests[i + 1].at, 400u + 50u);
    starts.push_back(bus_.requests[i].at);
  }
  ASSERT_GE(starts.size(), 5u);
  // Working: every 3 s (the query's own time is part of the interval).
  EXPECT_GT(starts[1] - starts[0], 3000u);
  EXPECT_LE(starts[1] - starts[0], 3010u);
  EXPECT_GT(starts[2] - starts[1], 3000u);
  EXPECT_LE(starts[2] - starts[1], 3010u);
  // In error once the third failed query is over, about 6 s after the first began.
  auto errors = sink_.Of(10);
  ASSERT_TRUE(errors.back().error);
  EXPECT_EQ(std::count_if(sink_.events.begin(), sink_.events.end(), [](auto& e) { return e.error; }), 2);
  EXPECT_GT(errors.back().at, starts[2]);
  EXPECT_LT(errors.back().at - starts[0], 6020u + 3 * 450u);
  // Then the slower rate, and not counted further.
  for (size_t i = 3; i < starts.size(); ++i) {
    EXPECT_GT(starts[i] - starts[i - 1], 30000u);
    EXPECT_LE(starts[i] - starts[i - 1], 30010u);
  }
  auto f = network_->Counters().Read();
  EXPECT_EQ(f.total - f.good, starts.size());
}

TEST_F(ProbeNetworkTest, TheFirstGoodAnswerMakesAProbeInErrorWorkAgain) {
  Network({Probe(1, 10, 11)});
  RunFor(40000);
  ASSERT_TRUE(network_->Probes()[0].inError);
  bus_.answers = {{1, "H= 50.0 T= 20.0\r\n"}};
  RunFor(31000);  // the next retry
  const ProbeEntry& p = network_->Probes()[0];
  EXPECT_FALSE(p.inError);
  EXPECT_EQ(p.errorCount, 0);
  ASSERT_FALSE(sink_.Of(11).empty());
  EXPECT_FALSE(sink_.Of(11).back().error);
  EXPECT_EQ(sink_.Of(11).back().value, 50.0f);
  EXPECT_EQ(sink_.Of(10).back().value, 20.0f);
  RunFor(9100);
  // Back at the working rate from the answer on.
  auto starts = bus_.QueryStarts(1);
  size_t recovered = starts.size();
  while (recovered > 1 && starts[recovered - 1] - starts[recovered - 2] <= 30000) --recovered;
  ASSERT_LE(recovered + 3, starts.size());
  for (size_t i = recovered; i < starts.size(); ++i) {
    EXPECT_GT(starts[i] - starts[i - 1], 3000u);
    EXPECT_LE(starts[i] - starts[i - 1], 3010u);
  }
}

TEST_F(ProbeNetworkTest, ASilentProbeDelaysTheOthersByItsAttemptsOnly) {
  bus_.answers = {{0, kGood}, {1, kGood}, {3, kGood}};  // probe 2 is silent
  Network({Probe(0, 0, 1), Probe(1, 2, 3), Probe(2, 4, 5), Probe(3, 6, 7)});
  RunFor(120000);
  // A good probe's queries: every 3 s, late at most by one query of each other probe, the
  // silent one costing three read time-outs and three pauses.
  const uint32_t worst = 3000 + 3 * 450 + 50 + 2 * (kAnswerMs + 50) + 4 * 5 + 10;
  for (int address : {0, 1, 3}) {
    auto starts = bus_.QueryStarts(address);
    ASSERT_GT(starts.size(), 30u);
    for (size_t i = 1; i < starts.size(); ++i) {
      EXPECT_GT(starts[i] - starts[i - 1], 3000u);
      EXPECT_LE(starts[i] - starts[i - 1], worst) << "probe " << address << " query " << i;
    }
  }
  auto silent = bus_.QueryStarts(2);
  EXPECT_LE(silent.size(), 3u + 120000 / 30000);
  EXPECT_EQ(sink_.Of(4).back().error, true);
}

TEST_F(ProbeNetworkTest, AnUnopenablePortFailsEveryQueryAndIsTriedAgainEachTime) {
  bus_.openable = false;
  Network({Probe(1, 10, 11)});
  RunFor(10000);
  EXPECT_TRUE(bus_.requests.empty());
  auto f = network_->Counters().Read();
  EXPECT_EQ(f.total, 3u);  // at 0, 3 and 6 s; then in error, next try at 36 s
  EXPECT_EQ(f.good, 0u);
  EXPECT_EQ(bus_.opens, 6);  // opened because closed, then again because ClearCommError failed
  EXPECT_TRUE(network_->Probes()[0].inError);
}

TEST_F(ProbeNetworkTest, ALineErrorBeforeAQueryReopensThePort) {
  bus_.answers = {{1, kGood}};
  Network({Probe(1, 10, 11)});
  network_->Step();
  EXPECT_EQ(bus_.opens, 1);
  bus_.lineError = true;
  RunFor(3100);
  EXPECT_EQ(bus_.opens, 2);
  EXPECT_EQ(network_->Counters().Read().good, 2u);
}

TEST_F(ProbeNetworkTest, MaxErreursOfOnePutsAProbeInErrorAtItsFirstFailure) {
  settings_.maxErreurs = 1;
  Network({Probe(1, 10, -1)});
  network_->Step();
  ASSERT_EQ(sink_.events.size(), 1u);
  EXPECT_TRUE(sink_.events[0].error);
}

TEST_F(ProbeNetworkTest, NegativeTimesCountAsZeroInsteadOfForEver) {
  settings_.baseAcqTime = -1;
  settings_.idleTime = -5;
  bus_.answers = {{1, kGood}};
  Network({Probe(1, 10, 11)});
  RunFor(1000);
  EXPECT_GT(bus_.requests.size(), 40u);  // one query per turn, kAnswerMs each
}

TEST_F(ProbeNetworkTest, CloseForQuitClosesThePort) {
  bus_.answers = {{1, kGood}};
  Network({Probe(1, 10, 11)});
  network_->Step();
  ASSERT_TRUE(bus_.open);
  network_->CloseForQuit(100);
  EXPECT_FALSE(bus_.open);
}

class WrappingClock : public ProbeNetworkTest {
 protected:
  WrappingClock() : ProbeNetworkTest(0xFFFFFFFFu - 4000) {}
};

TEST_F(WrappingClock, TheIntervalsHoldAcrossTheCountersWrap) {
  bus_.answers = {{1, kGood}};
  Network({Probe(1, 10, 11)});
  RunFor(20000);
  auto starts = bus_.QueryStarts(1);
  ASSERT_EQ(starts.size(), 7u);  // 0, 3, 6 ... 18 s
  EXPECT_GT(starts[1], 0xF0000000u);
  EXPECT_LT(starts[2], 10000u);  // the counter wrapped in between
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GT(starts[i] - starts[i - 1], 3000u);
    EXPECT_LE(starts[i] - starts[i - 1], 3010u);
  }
}

TEST_F(WrappingClock, AProbeNeverQueriedIsDueAtOnceWhateverTheClockReads) {
  plat::ManualClock early(10);  // just after the counter's start: now - 0 is below the interval
  ScriptedBus bus(early, 400);
  bus.answers = {{1, kGood}};
  RecordingSink sink(early);
  ProbeNetwork network(settings_, {Probe(1, 10, 11)}, bus, sink, early);
  EXPECT_TRUE(network.Step());
}

TEST(ExchangeCounters, CountResetAndReadTogether) {
  ExchangeCounters c;
  for (int i = 0; i < 10; ++i) c.Count(i < 8);
  EXPECT_EQ(c.Read().total, 10u);
  EXPECT_EQ(c.Read().good, 8u);
  c.Reset();
  EXPECT_EQ(c.Read().total, 0u);
  EXPECT_EQ(c.Read().good, 0u);
}

}  // namespace
}  // namespace probe485
