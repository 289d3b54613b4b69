// Relaycom polling a simulated instrument through Raw232 on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/profile.h"
#include "tests/raw232/line_fixture.h"

namespace line_test {
namespace {

// Cycles of 100 ms, so that counts of cycles stand out from the scheduling of a busy machine.
class RelayTest : public LineTest {
 protected:
  RelayTest() : LineTest(100) {}

  // Raw232 on COM1 with CR/LF framing in front of the instrument, then Relaycom on it.
  sim::LineSim& StartRelay(int channels, std::vector<sim::LineReply> table, const std::string& timing) {
    sim::LineSim& instrument = Instrument(1, std::move(table));
    WriteLineConfig("[Config]\nMode=COM1:9600,N,8,1\nMessage=0,0\n");
    std::ofstream(DriverFolder() + "QR_RELAYCOM.INF") << "[Config]\n" << timing;
    size_t line = Start("Raw232");
    EXPECT_GE(LoadedModule(line), 0);
    relay_ = Start("Relaycom", "Tx232\\Rx232\\" + std::to_string(channels));
    EXPECT_GE(LoadedModule(relay_), 0);
    return instrument;
  }
  static bool Params(int channel, const std::string& text) {
    return PostParamsV(SearchV(("RComV" + std::to_string(channel)).c_str()), text.c_str());
  }
  static bool Shows(int channel, float value, int state) {
    int s = 0;
    float v = Value("RComV" + std::to_string(channel), &s);
    return s == state && v == value;
  }
  // The requests in the order they came, without the first `skip`.
  static std::vector<std::string> Since(sim::LineSim& s, size_t skip) {
    auto r = s.Requests();
    r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(std::min(skip, r.size())));
    return r;
  }

  size_t relay_ = 0;
};

constexpr const char* kFast = "TimeOutReply=4\nMaxErrTrame=3\nCountRetry=3\nSpeedRequest=20\n";

TEST_F(RelayTest, PatternsOfTheFourKinds) {
  StartRelay(4, {{"T?", "T=23.5DEG"}, {"S?", "01 TEMP 18.2"}, {"V?", "V12=-4"}, {"Z?", "V12=0.0"}}, kFast);
  ASSERT_TRUE(Params(1, "T?\\\\T=%%DEG"));
  ASSERT_TRUE(Params(2, "S?\\\\*TEMP %%"));
  ASSERT_TRUE(Params(3, "V?\\\\V?\?=%%"));
  ASSERT_TRUE(Params(4, "Z?\\\\V?\?=%%"));
  EXPECT_TRUE(WaitUntil([] { return Shows(1, 23.5f, 1) && Shows(2, 18.2f, 1) && Shows(3, -4.0f, 1) && Shows(4, 0.0f, 1); }));
}

TEST_F(RelayTest, NothingIsSentBeforeEveryChannelHasItsParametersAndBadOnesStayPending) {
  sim::LineSim& instrument = StartRelay(2, {{"A?", "A=1"}, {"B?", "B=2"}}, kFast);
  ASSERT_TRUE(Params(1, "A?\\\\A=%%"));
  ASSERT_TRUE(Params(2, "B?\\B=%%"));  // one backslash: refused, offered again every cycle
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(instrument.Requests().empty());
  EXPECT_TRUE(NewParamsV(SearchV("RComV2")));
  EXPECT_FALSE(NewParamsV(SearchV("RComV1")));
  ASSERT_TRUE(Params(2, "B?\\\\B=%%"));
  EXPECT_TRUE(WaitUntil([] { return Shows(1, 1.0f, 1) && Shows(2, 2.0f, 1); }));
  EXPECT_EQ(instrument.Requests().front(), "A?");
}

TEST_F(RelayTest, FiveBadRepliesInARowPutTheChannelInErrorAndItIsPolledAgainAfterCountRetryTurns) {
  sim::LineSim& instrument = StartRelay(2, {{"A?", "junk"}, {"B?", "B=2"}}, kFast);
  ASSERT_TRUE(Params(1, "A?\\\\A=%%"));
  ASSERT_TRUE(Params(2, "B?\\\\B=%%"));
  ASSERT_TRUE(WaitUntil([&] { return instrument.Requests().size() >= 20; }));
  EXPECT_EQ(State("RComV1"), 2);
  auto r = Since(instrument, 0);
  r.resize(20);
  // Asked five times (errors 0 to 3 tolerated), then passed over: B is asked once after the
  // failure and then at every turn that passes A over (CountRetry 3), and A once more.
  const std::vector<std::string> expected = {"A?", "A?", "A?", "A?", "A?", "B?", "B?", "B?", "B?",
                                             "A?", "A?", "A?", "A?", "A?", "B?", "B?", "B?", "B?",
                                             "A?", "A?"};
  EXPECT_EQ(r, expected);
  instrument.SetReply("A?", "A=7");
  EXPECT_TRUE(WaitUntil([] { return Shows(1, 7.0f, 1); }));
}

TEST_F(RelayTest, ASilentLinePutsOneChannelPerCycleInError) {
  sim::LineSim& instrument = StartRelay(3, {{"A?", "A=1"}, {"B?", "B=2"}, {"C?", "C=3"}},
                                        "TimeOutReply=2\nMaxErrTrame=3\nCountRetry=100\nSpeedRequest=30\n");
  for (int c = 1; c <= 3; ++c) ASSERT_TRUE(Params(c, std::string(1, char('A' + c - 1)) + "?\\\\" + char('A' + c - 1) + "=%%"));
  ASSERT_TRUE(WaitUntil([] { return Shows(1, 1.0f, 1) && Shows(2, 2.0f, 1) && Shows(3, 3.0f, 1); }));
  sim::LineFaults silent;
  silent.silent = true;
  instrument.SetFaults(silent);
  size_t from = instrument.Requests().size();
  // In error one after the other, each with its last value.
  ASSERT_TRUE(WaitUntil([] { return State("RComV1") == 2 || State("RComV2") == 2 || State("RComV3") == 2; }));
  int inError = (State("RComV1") == 2) + (State("RComV2") == 2) + (State("RComV3") == 2);
  EXPECT_EQ(inError, 1);
  EXPECT_TRUE(WaitUntil([] { return Shows(1, 1.0f, 2) && Shows(2, 2.0f, 2) && Shows(3, 3.0f, 2); }));
  // One request per given-up channel, in ring order; once all three are in error and none is
  // due the ring stays on the last one and asks it again each cycle.
  auto r = Since(instrument, from);
  r.erase(std::unique(r.begin(), r.end()), r.end());
  ASSERT_GE(r.size(), 2u);
  for (size_t i = 1; i < std::min<size_t>(r.size(), 3); ++i) EXPECT_EQ(r[i][0], 'A' + char((r[0][0] - 'A' + i) % 3)) << i;
  instrument.SetFaults({});
  EXPECT_TRUE(WaitUntil([] { return State("RComV1") == 1 || State("RComV2") == 1 || State("RComV3") == 1; }, 30000));
}

TEST_F(RelayTest, StartUpFailures) {
  struct Case {
    const char* parameter;
    const char* message;
  };
  const Case cases[] = {{"Tx232", "Param\xE8tres = NomVarTx\\NomVarRx\\NbCanaux"},
                        {"Tx232\\Rx232", "Param\xE8tres = NomVarTx\\NomVarRx\\NbCanaux"},
                        {"Nope\\Rx232\\2", "Nope : Variable non trouv\xE9" "e"},
                        {"Tx232\\Nada\\2", "Nada : Variable non trouv\xE9" "e"},
                        {"Tx232\\Rx232\\33", "Nombre de canaux demand\xE9s incorrect (1..32)"},
                        {"Tx232\\Rx232\\0", "Nombre de canaux demand\xE9s incorrect (1..32)"}};
  Pty(1);
  WriteLineConfig("[Config]\nMode=COM1:9600,N,8,1\n");
  ASSERT_GE(LoadedModule(Start("Raw232")), 0);
  for (const Case& c : cases) {
    size_t d = Start("Relaycom", c.parameter);
    EXPECT_EQ(ExitCode(d), 1) << c.parameter;
    EXPECT_NE(Journal().find(c.message), std::string::npos) << c.message;
  }
}

TEST_F(RelayTest, MissingTimingKeysAreWrittenBackWithTheirDefaults) {
  StartRelay(1, {}, "TimeOutReply=9\n");
  std::string file = DriverFolder() + "QR_RELAYCOM.INF";
  EXPECT_EQ(plat::GetProfileString(file, "Config", "TimeOutReply", ""), "4");
  EXPECT_EQ(plat::GetProfileString(file, "Config", "MaxErrTrame", ""), "3");
  EXPECT_EQ(plat::GetProfileString(file, "Config", "CountRetry", ""), "100");
  EXPECT_EQ(plat::GetProfileString(file, "Config", "SpeedRequest", ""), "500");
}

}  // namespace
}  // namespace line_test
