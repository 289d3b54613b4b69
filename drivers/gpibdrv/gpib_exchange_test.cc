#include "drivers/gpibdrv/gpib_exchange.h"

#include <gtest/gtest.h>

#include <functional>

#include "drivers/gpibdrv/fake_library_test_support.h"

namespace gpibdrv {
namespace {

using testing::FakeLibrary;
using Calls = std::vector<std::string>;

GpibConfig Eoi() { return GpibConfig{7, 11, 13, 10, true}; }
GpibConfig Eos(uint8_t eos1, uint8_t eos2) { return GpibConfig{7, 11, eos1, eos2, false}; }

const Calls kApplyEoi = {"ibonl 1", "ibconfig 1 7", "ibconfig 3 11", "ibconfig 4 1", "ibconfig 13 0"};
const Calls kApplyEos = {"ibonl 1", "ibconfig 1 7", "ibconfig 3 11", "ibconfig 4 1", "ibconfig 13 1"};

Calls Then(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ReceivedText, CutAtTheFirstEndOfLine) {
  struct Case {
    std::string bytes;
    GpibConfig cfg;
    std::string text;
  } cases[] = {
      {"hello\r\n", Eos(13, 10), "hello"},
      {"ab\rcd\n", Eos(13, 10), "ab"},
      {"one\ntwo\r", Eoi(), "one"},
      {"\r\n", Eoi(), ""},
      {"x;y\n", Eos(';', 10), "x"},       // EOS1 cuts too when EOS2 is used
      {"x;y\r", Eos(';', 0), "x;y"},      // but not when EOS1 alone ends reads
      {"x;y", Eoi(), "x;y"},
      {std::string("a\0b", 3), Eoi(), "a"},
      {"caf\xE9", Eoi(), "caf\xE9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReceivedText(c.bytes.data(), static_cast<long>(c.bytes.size()), c.cfg), c.text) << c.bytes;
  EXPECT_EQ(ReceivedText("abc", -1, Eoi()), "");
}

TEST(TransmitSlot, ANewTextReplacesTheWaitingOneAndRoomStaysForTheEndBytes) {
  TransmitSlot slot;
  EXPECT_FALSE(slot.Holds());
  slot.Put("first");
  slot.Put("second");
  EXPECT_EQ(slot.Take(), "second");
  EXPECT_EQ(slot.Take(), "");
  slot.Put(std::string(400, 'x'));
  EXPECT_EQ(slot.Take().size(), 297u);
  slot.Put("");
  EXPECT_FALSE(slot.Holds());
}

class PollerTest : public ::testing::Test {
 protected:
  void Poll(const GpibConfig& cfg) {
    BoardPoller poller(lib_, 0, slot_, clock_, [this](const std::string& t) { published_.push_back(t); });
    poller.Poll(cfg);
  }
  FakeLibrary lib_;
  TransmitSlot slot_;
  plat::ManualClock clock_;
  std::vector<std::string> published_;
};

TEST_F(PollerTest, NotAddressedOnlyRefreshesTheStatus) {
  Poll(Eoi());
  EXPECT_EQ(lib_.calls, (Calls{"ibwait 0"}));
}

TEST_F(PollerTest, ListenInEosModeStopsAtEos2OrElseEos1) {
  struct Case {
    GpibConfig cfg;
    std::string eos;
  } cases[] = {{Eos(13, 10), "ibeos 1034"}, {Eos(13, 0), "ibeos 1037"}};
  for (const Case& c : cases) {
    lib_.calls.clear();
    lib_.waits = {gpib::LACS};
    lib_.messages = {{"ab\r\n", gpib::END | gpib::CMPL}};
    Poll(c.cfg);
    EXPECT_EQ(lib_.calls, Then({"ibwait 0", c.eos, "ibrd 800"}, kApplyEos));
  }
  EXPECT_EQ(published_, (std::vector<std::string>{"ab", "ab"}));
}

TEST_F(PollerTest, ListenInEoiModeSetsNoEndByte) {
  lib_.waits = {gpib::LACS};
  lib_.messages = {{"1.25\n", gpib::END}};
  Poll(Eoi());
  EXPECT_EQ(lib_.calls, Then({"ibwait 0", "ibrd 800"}, kApplyEoi));
  EXPECT_EQ(published_, (std::vector<std::string>{"1.25"}));
}

TEST_F(PollerTest, OnlyAMessageEndedWithoutErrorAndNotEmptyIsPublished) {
  const FakeLibrary::Message messages[] = {
      {"\r\n", gpib::END},                         // nothing before the end of line
      {"half", gpib::ERR | gpib::TIMO},            // timed out
      {"both", gpib::END | gpib::ERR},             // ended, but in error
      {std::string(800, 'x'), 0},                  // the buffer full, no end
      {"good", gpib::END | gpib::LACS | gpib::CMPL},
  };
  for (const auto& m : messages) {
    lib_.calls.clear();
    lib_.waits = {gpib::LACS};
    lib_.messages = {m};
    Poll(Eoi());
    EXPECT_EQ(lib_.calls.back(), "ibconfig 13 0");  // back online with the settings every time
  }
  EXPECT_EQ(published_, (std::vector<std::string>{"good"}));
}

TEST_F(PollerTest, TalkSendsTheReplyWithTheEndBytesOfTheMode) {
  struct Case {
    GpibConfig cfg;
    std::string sent;
  } cases[] = {
      {Eos(13, 10), "ibwrt 1.5\r\n"}, {Eos(13, 0), "ibwrt 1.5\r"}, {Eos(0, 10), "ibwrt 1.5"}, {Eoi(), "ibwrt 1.5"}};
  for (const Case& c : cases) {
    lib_.calls.clear();
    lib_.waits = {gpib::TACS};
    slot_.Put("1.5");
    uint32_t start = clock_.NowMs();
    Poll(c.cfg);
    EXPECT_EQ(clock_.NowMs() - start, 1u);  // the reply was there: one more 1 ms sleep only
    EXPECT_EQ(lib_.calls, Then({"ibwait 0", c.sent}, c.cfg.eoi ? kApplyEoi : kApplyEos));
    EXPECT_FALSE(slot_.Holds());
  }
}

TEST_F(PollerTest, NoReplyWithinAboutTwoSecondsSendsNothing) {
  lib_.waits = {gpib::TACS};
  uint32_t start = clock_.NowMs();
  Poll(Eoi());
  EXPECT_EQ(clock_.NowMs() - start, 2000u);  // 1999 sleeps of 1 ms, then one more
  EXPECT_EQ(lib_.calls, Then({"ibwait 0"}, kApplyEoi));
}

// Virtual time whose sleeps may do something on the way (a reply written meanwhile).
class ScriptedClock : public plat::Clock {
 public:
  std::function<void(uint32_t now)> onSleep;
  uint32_t NowMs() override { return now_; }
  void SleepMs(uint32_t ms) override {
    now_ += ms;
    if (onSleep) onSleep(now_);
  }

 private:
  uint32_t now_ = 0;
};

TEST_F(PollerTest, AReplyThatComesDuringTheWaitIsSentAtOnce) {
  ScriptedClock clock;
  clock.onSleep = [this](uint32_t now) {
    if (now == 300) slot_.Put("late");
  };
  lib_.waits = {gpib::TACS};
  BoardPoller(lib_, 0, slot_, clock, [](const std::string&) {}).Poll(Eoi());
  EXPECT_EQ(lib_.calls[1], "ibwrt late");
  EXPECT_EQ(clock.NowMs(), 301u);
}

}  // namespace
}  // namespace gpibdrv
