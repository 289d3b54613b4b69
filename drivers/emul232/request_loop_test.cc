#include "drivers/emul232/request_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace emul232 {
namespace {

// A port fed by the test: each read takes the next burst (an empty one brings nothing); a burst
// of nullopt is a failed read.
class ScriptedPort : public RequestPort {
 public:
  bool Read(char* buffer, uint32_t size, uint32_t* got) override {
    *got = 0;
    sizes.push_back(size);
    if (bursts.empty()) return true;
    std::optional<std::string> b = bursts.front();
    bursts.pop_front();
    if (!b) return false;
    *got = std::min<uint32_t>(size, static_cast<uint32_t>(b->size()));
    b->copy(buffer, *got);
    return true;
  }
  void Write(std::string_view bytes) override { written.emplace_back(bytes); }
  void Reset() override { ++resets; }

  std::deque<std::optional<std::string>> bursts;
  std::vector<std::string> written;
  std::vector<uint32_t> sizes;
  int resets = 0;
};

class RequestLoopTest : public ::testing::Test {
 protected:
  void Feed(std::initializer_list<std::optional<std::string>> bursts) {
    for (const auto& b : bursts) port.bursts.push_back(b);
  }
  void Turns(int n) {
    for (int i = 0; i < n; ++i) loop.Turn();
  }

  ScriptedPort port;
  plat::ManualClock clock{0, true};
  std::vector<std::string> lines;
  RequestLoop loop{port, clock, [this](std::string_view line) {
                     lines.emplace_back(line);
                     return "<" + std::string(line) + ">";
                   }};
};

TEST_F(RequestLoopTest, AnsweredAtTheFirstPollWithoutNewBytes) {
  Feed({"?", "T\r", "", ""});
  Turns(2);
  EXPECT_TRUE(port.written.empty());
  Turns(1);
  EXPECT_EQ(port.written, (std::vector<std::string>{"<?T>"}));
  EXPECT_EQ(clock.NowMs(), 30u) << "a poll every 10 ms";
  EXPECT_EQ(loop.Received(), 0u);
}

TEST_F(RequestLoopTest, BytesAfterTheFirstCrGoWithTheLine) {
  Feed({"?T\r?C\r", "", "\n?C\r", ""});
  Turns(4);
  EXPECT_EQ(lines, (std::vector<std::string>{"?T", "\n?C"})) << "an LF after the CR begins the next line";
}

TEST_F(RequestLoopTest, LineWithoutCrWaitsThenAFullBufferIsDropped) {
  Feed({"?T", "", ""});
  Turns(3);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(loop.Received(), 2u);
  port.bursts.clear();
  std::string filler(510, 'A');
  Feed({filler, "", "?T\r", ""});
  Turns(1);
  EXPECT_EQ(loop.Received(), 512u);
  EXPECT_EQ(port.sizes.back(), 510u) << "the read fills the buffer and no more";
  Turns(3);
  EXPECT_EQ(lines, (std::vector<std::string>{"?T"})) << "the full line went unanswered";
  EXPECT_EQ(port.written.size(), 1u);
}

TEST_F(RequestLoopTest, EmptyLineIsNotAnsweredAndNulEndsTheLine) {
  Feed({"\r", "", std::string("?T\0xx\r", 6), ""});
  Turns(4);
  EXPECT_EQ(lines, (std::vector<std::string>{"?T"}));
}

TEST_F(RequestLoopTest, FailedReadResetsAndKeepsTheLineInProgress) {
  Feed({"?T", std::nullopt, "\r", ""});
  Turns(2);
  EXPECT_EQ(port.resets, 1);
  Turns(2);
  EXPECT_EQ(lines, (std::vector<std::string>{"?T"}));
}

TEST_F(RequestLoopTest, RunStopsWhenTold) {
  std::atomic<bool> stop{false};
  RequestLoop stopping(port, clock, [&](std::string_view) {
    stop = true;
    return std::string();
  });
  Feed({"?T\r", ""});
  stopping.Run(stop);
  EXPECT_EQ(clock.NowMs(), 20u);
}

}  // namespace
}  // namespace emul232
