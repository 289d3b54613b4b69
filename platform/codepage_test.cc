#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(CodepageTest, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(CodepageTest, TableOfConversions) {
  struct Case {
    const char* cp1252;
    const char* utf8;
  } cases[] = {
      {"Temper_V", "Temper_V"},
      {"d\xE9j\xE0 \xA7 \xB0"
       "C",
       "d\xC3\xA9j\xC3\xA0 \xC2\xA7 \xC2\xB0"
       "C"},                                                             // déjà § °C
      {"\x80", "\xE2\x82\xAC"},                                          // €
      {"\x85\x8C\x99\x9F", "\xE2\x80\xA6\xC5\x92\xE2\x84\xA2\xC5\xB8"},  // … Œ ™ Ÿ
      {"\x81\x9D", "\xC2\x81\xC2\x9D"},                                  // undefined bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.cp1252;
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.cp1252;
  }
}

TEST(CodepageTest, UnmappedAndInvalidUtf8BecomeQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  } cases[] = {
      {"\xE2\x82\xAC\xE4\xB8\xAD", "\x80?"},  // € then a CJK letter
      {"\xF0\x9F\x98\x80x", "?x"},            // emoji
      {"a\xC3", "a?"},                        // cut sequence
      {"\xC0\xAF", "??"},                     // overlong
      {"\xED\xA0\x80", "???"},                // surrogate
      {"\xFF\xFE", "??"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    EXPECT_EQ(Utf8ToCp1252Exact(c.utf8), std::nullopt) << c.utf8 << ": refused by the exact form";
  }
  EXPECT_EQ(Utf8ToCp1252Exact("s\xC3\xA9rie \xE2\x82\xAC?"), "s\xE9rie \x80?");
}

TEST(CodepageTest, IntoABufferWithoutHalfCharacters) {
  char out[6];
  EXPECT_EQ(Cp1252ToUtf8("s\xE9rie", out, sizeof out), 6u);
  EXPECT_EQ(std::string(out, 6), "s\xC3\xA9rie");
  EXPECT_EQ(Cp1252ToUtf8("abcde\x80", out, sizeof out), 5u) << "the euro sign needs 3 bytes";
}

TEST(CodepageTest, CaseFolding) {
  EXPECT_TRUE(Cp1252EqualNoCase("Temper_V", "TEMPER_v"));
  EXPECT_TRUE(Cp1252EqualNoCase("\xE9t\xE9", "\xC9T\xC9"));  // été
  EXPECT_TRUE(Cp1252EqualNoCase("\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"));
  EXPECT_FALSE(Cp1252EqualNoCase("\xF7", "\xD7"));  // ÷ and × are no pair
  EXPECT_FALSE(Cp1252EqualNoCase("a", "ab"));
  EXPECT_EQ(Cp1252Upper('\xDF'), '\xDF');
}

}  // namespace
}  // namespace plat
