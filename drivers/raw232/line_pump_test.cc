#include "drivers/raw232/line_pump.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace raw232 {
namespace {

// A line whose receives come from a script, one entry per pass.
class ScriptedIo : public LineIo {
 public:
  Framing CurrentFraming() override { return framing; }
  bool Receive(char* buffer, uint32_t room, uint32_t* count) override {
    *count = 0;
    if (incoming.empty()) return true;
    std::string next = incoming.front();
    incoming.pop_front();
    if (next == "FAIL") return false;
    *count = std::min<uint32_t>(room, static_cast<uint32_t>(next.size()));
    next.copy(buffer, *count);
    return true;
  }
  bool Send(std::string_view text) override {
    if (failSends > 0) return --failSends, false;
    sent.emplace_back(text);
    return true;
  }
  void Recover() override { ++recoveries; }

  Framing framing{true, false, 0};
  std::deque<std::string> incoming;
  std::vector<std::string> sent;
  int failSends = 0;
  int recoveries = 0;
};

class LinePumpTest : public ::testing::Test {
 protected:
  void Passes(int n) {
    for (int i = 0; i < n; ++i) pump.Pass();
  }
  ScriptedIo io;
  TransmitSlot slot;
  std::vector<std::string> published;
  plat::ManualClock clock{0, true};
  LinePump pump{io, slot, [this](const std::string& t) { published.push_back(t); }, clock};
};

TEST_F(LinePumpTest, EachPassSleepsFiveMilliseconds) {
  Passes(3);
  EXPECT_EQ(clock.NowMs(), 15u);
}

TEST_F(LinePumpTest, TwoTextsWithinOnePassSendOnlyTheSecond) {
  slot.Put("first", "\r\n");
  slot.Put("second", "\r\n");
  Passes(2);
  EXPECT_EQ(io.sent, std::vector<std::string>{"second\r\n"});
}

TEST_F(LinePumpTest, AFailedSendRecoversAndKeepsTheTextForTheNextPass) {
  io.failSends = 1;
  slot.Put("T?");
  Passes(1);
  EXPECT_EQ(io.recoveries, 1);
  EXPECT_TRUE(io.sent.empty());
  Passes(1);
  EXPECT_EQ(io.sent, std::vector<std::string>{"T?"});
}

TEST_F(LinePumpTest, AFailedReceiveRecoversAndDropsTheMessageInProgress) {
  io.incoming = {"AB", "FAIL", "CD\r", ""};
  Passes(4);
  EXPECT_EQ(io.recoveries, 1);
  EXPECT_EQ(published, std::vector<std::string>{"CD"});
}

TEST_F(LinePumpTest, AMessageWithNulIsAnsweredNaUnchangedAndPublishesNothing) {
  io.incoming = {std::string("A\0\r\n", 4), ""};
  Passes(2);
  EXPECT_TRUE(published.empty());
  EXPECT_EQ(io.sent, std::vector<std::string>{"NA\r\n"});
}

TEST(TransmitSlotTest, TextAndTerminatorAreCutToFitThreeHundredBytes) {
  TransmitSlot slot;
  slot.Put(std::string(400, 'x'), "\r\n");
  std::string text;
  uint64_t ticket = 0;
  ASSERT_TRUE(slot.Peek(&text, &ticket));
  EXPECT_EQ(text.size(), TransmitSlot::kSize - 1);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(TransmitSlotTest, ANewerTextIsNotEmptiedByTheSendOfTheOlder) {
  TransmitSlot slot;
  slot.Put("old");
  std::string text;
  uint64_t ticket = 0;
  ASSERT_TRUE(slot.Peek(&text, &ticket));
  slot.Put("new");
  slot.Sent(ticket);
  ASSERT_TRUE(slot.Peek(&text, &ticket));
  EXPECT_EQ(text, "new");
  slot.Sent(ticket);
  EXPECT_FALSE(slot.Peek(&text, &ticket));
}

}  // namespace
}  // namespace raw232
