#include "drivers/raw232/framer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace raw232 {
namespace {

constexpr Framing kCrLf{true, false, 0};
constexpr Framing kIdle{false, false, 0};

// Feeds one receive per entry ("" an empty pass) and collects what the passes gave.
struct Fed {
  std::vector<std::string> published;
  int answersNA = 0;
  int passOfFirst = -1;  // the pass (from 1) that published first
};
Fed Feed(Framer& f, const std::vector<std::string>& passes, const Framing& framing) {
  Fed out;
  int pass = 0;
  for (const std::string& bytes : passes) {
    ++pass;
    uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(bytes.size()), f.RoomSize());
    std::memcpy(f.Room(), bytes.data(), n);
    PassOutcome o = f.Took(n, framing);
    if (o.publish) {
      out.published.push_back(*o.publish);
      if (out.passOfFirst < 0) out.passOfFirst = pass;
    }
    out.answersNA += o.answerNA;
  }
  return out;
}

struct CrLfCase {
  const char* name;
  std::vector<std::string> passes;
  std::vector<std::string> published;
  int answersNA;
};

TEST(FramerTest, CrLfFraming) {
  using namespace std::string_literals;
  const CrLfCase cases[] = {
      {"line", {"ABC\r\n", ""}, {"ABC"}, 0},
      {"empty line", {"\r\n", ""}, {}, 0},
      {"A CR B LF in one pass", {"A\rB\n", ""}, {"A"}, 0},
      {"LF alone ends it", {"ABC\n", ""}, {"ABC"}, 0},
      {"pieces wait for the end", {"AB", "", "C", "", "\r", ""}, {"ABC"}, 0},
      {"no end yet", {"ABC", "", "", ""}, {}, 0},
      {"NUL", {"A\0B\r\n"s, ""}, {}, 1},
      {"after NUL the line goes on", {"\0\r"s, "", "OK\r", ""}, {"OK"}, 1},
  };
  for (const auto& c : cases) {
    Framer f;
    Fed fed = Feed(f, c.passes, kCrLf);
    EXPECT_EQ(fed.published, c.published) << c.name;
    EXPECT_EQ(fed.answersNA, c.answersNA) << c.name;
  }
}

TEST(FramerTest, LineFillingTheBufferIsDroppedUpToItsEndAndTheLineGoesOn) {
  Framer f;
  std::string longLine(Framer::kSize + 40, 'x');
  Fed fed = Feed(f, {longLine.substr(0, 200), longLine.substr(200, 100), "", longLine.substr(300) + "\r\n", "", "OK\r\n", ""}, kCrLf);
  EXPECT_EQ(fed.published, std::vector<std::string>{"OK"});
  EXPECT_EQ(f.Received(), 0u);
}

TEST(FramerTest, TimedFramingAt9600With50And20EndsAtTheFifteenthEmptyPass) {
  Framer f;
  Framing timed{false, false, 70};  // 50 + 200000 / 9600
  std::vector<std::string> passes{"12.5"};
  passes.resize(1 + 20);
  passes[5] = "7";  // more bytes do not restart the count
  Fed fed = Feed(f, passes, timed);
  ASSERT_EQ(fed.published, std::vector<std::string>{"12.57"});
  // Pass 1 brings the bytes, pass 6 more: 15 empty passes end it at pass 17.
  EXPECT_EQ(fed.passOfFirst, 17);
}

TEST(FramerTest, IdleFramingEndsAtTheFirstEmptyPassAndKeepsLineEnds) {
  Framer f;
  Fed fed = Feed(f, {"AB\r\nC", "", "D", ""}, kIdle);
  EXPECT_EQ(fed.published, (std::vector<std::string>{"AB\r\nC", "D"}));
}

TEST(FramerTest, TcpWithoutCrLfEndsAtTheFirstEmptyPassWhateverT) {
  Framer f;
  Fed fed = Feed(f, {"AB", ""}, Framing{false, true, 70});
  EXPECT_EQ(fed.published, std::vector<std::string>{"AB"});
  EXPECT_EQ(fed.passOfFirst, 2);
}

TEST(FramerTest, NegativeTimeEndsAtTheFirstEmptyPass) {
  Framer f;
  Fed fed = Feed(f, {"AB", ""}, Framing{false, false, -100});
  EXPECT_EQ(fed.passOfFirst, 2);
}

}  // namespace
}  // namespace raw232
