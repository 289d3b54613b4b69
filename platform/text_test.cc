#include "platform/text.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(Text, TrimBlanksAndPrefixWithoutCase) {
  EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks("x\r\n"), "x\r\n") << "only spaces and tabs";
  EXPECT_TRUE(StartsWithNoCase("com3:96", "COM"));
  EXPECT_TRUE(StartsWithNoCase("\xE9t\xE9", "\xC9T"));  // été, ÉT in cp1252
  EXPECT_FALSE(StartsWithNoCase("CO", "COM"));
}

}  // namespace
}  // namespace plat
