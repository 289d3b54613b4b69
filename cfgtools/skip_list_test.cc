#include "cfgtools/skip_list.h"

#include <gtest/gtest.h>

namespace cfgtools {
namespace {

TEST(SkipListTest, LinesSplitAtCrAndLf) {
  EXPECT_EQ(SkipListLines("a\r\nb\r\n\r\nc\nd\re"),
            (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_TRUE(SkipListLines("\r\n\r\n").empty());
}

TEST(SkipListTest, RelativePartAfterTheSourceFolder) {
  struct Case {
    const char* line;
    std::optional<std::string> r;
  } cases[] = {
      {"/srv/DATAS/v5/Prog/a.prg", "/Prog/a.prg"},
      {"/srv/datas/v5/Prog/a.prg", "/Prog/a.prg"},
      {"/srv/DaTaS/v5/MixedCase/B.ini", "/MixedCase/B.ini"},
      {"/srv/DATAS/v5", std::nullopt},   // no separator after the source folder
      {"/srv/DATAS/", std::nullopt},
      {"/srv/DATA/v5/a.ini", std::nullopt},
      {"/srv/MYDATAS/v5/a.ini", std::nullopt},
      {"/srv/DATAS/v5/../../etc/passwd", std::nullopt},
      {"/srv/DATAS/v5/sub/..", std::nullopt},
      {"/srv/DATAS/v5/a..b/c.ini", "/a..b/c.ini"},
      {"/a/DATAS/b/DATAS/c/d.ini", "/DATAS/c/d.ini"},  // the first one counts
  };
  for (const Case& c : cases) EXPECT_EQ(ListedRelativePart(c.line), c.r) << c.line;
}

}  // namespace
}  // namespace cfgtools
