#include "sim/emulclient/answer_frames.h"

#include <gtest/gtest.h>

#include "sim/emulclient/request_text.h"

namespace emulclient {
namespace {

std::vector<std::string> Described(const std::vector<Frame>& frames) {
  std::vector<std::string> out;
  for (const Frame& f : frames)
    out.push_back(Describe(f) + (f.kind == Frame::Unframed ? " " + Hex(f.raw) : ""));
  return out;
}

TEST(FrameDecoder, EveryKindOfFrameWhateverThePieces) {
  std::string stream = std::string("\x11\r") + "\x13\rTETA =23.5\r\x11\r" + "\x13\r\x06\r\x11\r" +
                       "\x13\r\x15\r\x11\r" + "\x13\x06\r\x11\r" +
                       "\x13\rCycle \xE9"
                       "coul\xE9=01:02:05\r\x11\r";
  const std::vector<std::string> expected = {"(start mark)", "TETA =23.5", "ACK",
                                             "NAK",          "ACK",        "Cycle écoulé=01:02:05"};
  for (size_t piece : {1, 2, 3, 7, 100}) {
    FrameDecoder d;
    std::vector<Frame> frames;
    for (size_t i = 0; i < stream.size(); i += piece)
      for (Frame& f : d.Feed(std::string_view(stream).substr(i, piece))) frames.push_back(f);
    EXPECT_EQ(Described(frames), expected) << piece;
    EXPECT_FALSE(d.Pending());
  }
}

TEST(FrameDecoder, RawBytesOfEachFrame) {
  FrameDecoder d;
  std::vector<Frame> frames = d.Feed("\x13\x06\r\x11\r\x13\rOK\r\x11\r");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(Hex(frames[0].raw), "13 06 0D 11 0D");
  EXPECT_EQ(frames[0].kind, Frame::ClearAnswer);
  EXPECT_EQ(Hex(frames[1].raw), "13 0D 4F 4B 0D 11 0D");
}

TEST(FrameDecoder, NoiseIsHandedOnUnframed) {
  FrameDecoder d;
  std::vector<Frame> frames = d.Feed("xy\x13z\x13\rOK\r\x11\r\x13\rhalf");
  EXPECT_EQ(Described(frames), (std::vector<std::string>{"(unframed) 78 79 13 7A", "OK"}));
  EXPECT_TRUE(d.Pending());
  Frame rest;
  ASSERT_TRUE(d.Flush(&rest));
  EXPECT_EQ(Hex(rest.raw), "13 0D 68 61 6C 66");
  EXPECT_FALSE(d.Flush(&rest));
}

TEST(RequestText, EscapesCrAndLoneBackslash) {
  std::string error;
  struct Case {
    const char* typed;
    std::string bytes;
  } cases[] = {
      {"?T", "?T\r"},           {"!R=ESSAI1.PRG", "!R=ESSAI1.PRG\r"},
      {"?T\\r\\n", "?T\r\n\r"}, {"AAA\\", "AAA"},
      {"\\x3FT\\", "?T"},       {"a\\\\b", "a\\b\r"},
      {"é", "\xE9\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestBytes(c.typed, &error).value_or("bad"), c.bytes) << c.typed;
  EXPECT_FALSE(RequestBytes("\\q", &error));
  EXPECT_NE(error.find("\\q"), std::string::npos);
  EXPECT_FALSE(RequestBytes("\\x4", &error));
}

}  // namespace
}  // namespace emulclient
