#include "common/resource_library.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "ui/testing/headless.h"

namespace common {
namespace {

class ResourceLibraryTest : public ::testing::Test {
 protected:
  std::string Pattern() const { return dir_.path() + "/Shockres%s.dll"; }
  plat::testing::TempDir dir_;
};

TEST_F(ResourceLibraryTest, LanguageThenEnglishThenFrench) {
  struct Case {
    std::vector<std::string> files;
    const char* lang;
    const char* found;  // nullptr: none
  } cases[] = {
      {{"ShockresDE.dll", "ShockresEN.dll", "ShockresFR.dll"}, "DE", "ShockresDE.dll"},
      {{"ShockresEN.dll", "ShockresFR.dll"}, "DE", "ShockresEN.dll"},
      {{"ShockresFR.dll"}, "DE", "ShockresFR.dll"},
      {{"ShockresFR.dll"}, "fr", "ShockresFR.dll"},  // a name differing in case only
      {{"ShockresIT.dll"}, "DE", nullptr},
      {{}, "FR", nullptr},
  };
  for (const Case& c : cases) {
    plat::testing::TempDir dir;
    for (const std::string& f : c.files) dir.Write(f, "x");
    std::string last;
    auto found = SearchResourceLibrary(dir.path() + "/Shockres%s.dll", c.lang, &last);
    if (c.found) {
      ASSERT_TRUE(found) << c.lang;
      EXPECT_EQ(*found, dir / c.found);
    } else {
      EXPECT_FALSE(found);
      EXPECT_EQ(last, dir / "ShockresFR.dll");
    }
  }
}

TEST_F(ResourceLibraryTest, OnlyTheCodeIsPutIntoThePattern) {
  EXPECT_EQ(ResourceLibraryCandidates("/a%d/MajRes%s.dll", "DE"),
            (std::vector<std::string>{"/a%d/MajResDE.dll", "/a%d/MajResEN.dll", "/a%d/MajResFR.dll"}));
  // A code that could move the search elsewhere is not used.
  EXPECT_EQ(ResourceLibraryCandidates("/i/SkipRes%s.dll", "../../x"),
            (std::vector<std::string>{"/i/SkipResEN.dll", "/i/SkipResFR.dll"}));
  EXPECT_EQ(ResourceLibraryCandidates("/i/SkipRes%s.dll", ""),
            (std::vector<std::string>{"/i/SkipResEN.dll", "/i/SkipResFR.dll"}));
}

TEST_F(ResourceLibraryTest, FoundLibraryIsReturned) {
  dir_.Write("ShockresEN.dll", "x");
  EXPECT_EQ(FindResourceLibrary(Pattern(), "DE"), dir_ / "ShockresEN.dll");
}

// Without the folder fixture: the death test runs the program again, and the child would make a
// folder of its own that nobody removes. A fixed folder that does not exist serves.
TEST(ResourceLibraryDeathTest, NoneFoundShowsMissingFileAndExits16) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ui::testing::UseDrivenHeadless();
  EXPECT_EXIT(FindResourceLibrary("/nonexistent-qr/Shockres%s.dll", "DE"), ::testing::ExitedWithCode(16),
              "box\tMissing file\t/nonexistent-qr/ShockresFR.dll\t1");
}

}  // namespace
}  // namespace common
