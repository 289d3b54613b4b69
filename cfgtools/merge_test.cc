#include "cfgtools/merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/test_temp_dir.h"

namespace cfgtools {
namespace {

namespace fs = std::filesystem;
using plat::testing::ReadBytes;

constexpr plat::FileTime kOld = 133000000000000000;  // 2022
constexpr plat::FileTime kNew = 133500000000000000;  // 2024

// An installation and a source folder "DATAS/new" in a fresh folder.
class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst_ = InstallationAt(dir_.path() + "/inst");
    for (const std::string& f : {inst_.data, inst_.image, inst_.undo, Src()}) fs::create_directories(f);
  }

  std::string Src() const { return dir_.path() + "/DATAS/new"; }
  // Writes folder + r with the time t.
  static std::string Put(const std::string& folder, const std::string& r, const std::string& bytes,
                         plat::FileTime t = kOld) {
    std::string p = folder + r;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    EXPECT_TRUE(plat::SetLastWriteTime(p, t));
    return p;
  }
  static plat::FileTime TimeOf(const std::string& p) { return plat::GetFileInfo(p)->lastWriteTime; }

  std::string RunMerge() {
    Merge m(inst_, Src());
    m.Run();
    return m.SkipList();
  }

  plat::testing::TempDir dir_;
  Installation inst_;
};

TEST_F(MergeTest, NewFileGoesIntoDataAndImageWithNothingBackedUp) {
  Put(Src(), "/sub/new.ini", "fresh", kNew);
  fs::create_directories(inst_.data + "/sub");
  fs::create_directories(inst_.image + "/sub");
  EXPECT_EQ(RunMerge(), "");
  EXPECT_EQ(ReadBytes(inst_.data + "/sub/new.ini"), "fresh");
  EXPECT_EQ(ReadBytes(inst_.image + "/sub/new.ini"), "fresh");
  EXPECT_EQ(TimeOf(inst_.data + "/sub/new.ini"), kNew);
  EXPECT_EQ(TimeOf(inst_.image + "/sub/new.ini"), kNew);
  EXPECT_FALSE(fs::exists(inst_.undo + "/sub"));
}

struct DecideCase {
  const char* what;
  const char* data;   // nullptr: absent
  const char* image;  // nullptr: absent
  bool sameTime;
  Decision expected;
};

class DecideTest : public MergeTest, public ::testing::WithParamInterface<DecideCase> {};

TEST_P(DecideTest, Decides) {
  const DecideCase& c = GetParam();
  std::string src = Put(Src(), "/a.ini", "delivered", kNew);
  if (c.data) Put(inst_.data, "/a.ini", c.data, kOld);
  if (c.image) Put(inst_.image, "/a.ini", c.image, c.sameTime ? kOld : kOld + 1);
  EXPECT_EQ(Merge(inst_, Src()).DecideFile(src), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecideTest,
    ::testing::Values(
        DecideCase{"new file", nullptr, "x", false, Decision::kUpdate},
        DecideCase{"no delivered copy", "x", nullptr, false, Decision::kSkip},
        DecideCase{"equal times, sizes differ", "user's", "delivered long ago", true, Decision::kUpdate},
        DecideCase{"times differ, sizes differ", "user's", "delivered long ago", false, Decision::kSkip},
        DecideCase{"both empty, times differ", "", "", false, Decision::kSkip},
        DecideCase{"one empty", "", "x", false, Decision::kSkip},
        DecideCase{"times differ, same bytes", "same", "same", false, Decision::kUpdate},
        DecideCase{"times differ, other bytes", "sam1", "sam2", false, Decision::kSkip}));

TEST_F(MergeTest, ChangedFileIsListedAndLeftAloneUnchangedOneReplacedWithBackup) {
  std::string changed = Put(Src(), "/changed.ini", "v2", kNew);
  Put(Src(), "/kept.ini", "v2", kNew);
  Put(inst_.data, "/changed.ini", "mine", kOld + 5);
  Put(inst_.image, "/changed.ini", "v1", kOld);
  Put(inst_.data, "/kept.ini", "v1", kOld);
  Put(inst_.image, "/kept.ini", "v1", kOld);
  EXPECT_EQ(RunMerge(), changed + "\r\n");
  EXPECT_EQ(ReadBytes(inst_.data + "/changed.ini"), "mine");
  EXPECT_EQ(ReadBytes(inst_.image + "/changed.ini"), "v1");
  EXPECT_FALSE(fs::exists(inst_.undo + "/changed.ini"));
  EXPECT_EQ(ReadBytes(inst_.data + "/kept.ini"), "v2");
  EXPECT_EQ(ReadBytes(inst_.undo + "/kept.ini"), "v1");
  EXPECT_EQ(TimeOf(inst_.undo + "/kept.ini"), kOld);
}

// The first test of a later update relies on Data and Image carrying the same time.
TEST_F(MergeTest, TimesKeptAcrossTwoUpdatesThenAUserChangeIsSkipped) {
  Put(Src(), "/p/a.ini", "v1", kOld);
  fs::create_directories(inst_.data + "/p");
  RunMerge();  // Image/p is made one level deep by the copy into Image
  EXPECT_EQ(TimeOf(inst_.data + "/p/a.ini"), TimeOf(inst_.image + "/p/a.ini"));
  Put(Src(), "/p/a.ini", "v2 longer", kNew);
  EXPECT_EQ(RunMerge(), "");
  EXPECT_EQ(ReadBytes(inst_.data + "/p/a.ini"), "v2 longer");
  EXPECT_EQ(TimeOf(inst_.data + "/p/a.ini"), kNew);
  EXPECT_EQ(TimeOf(inst_.image + "/p/a.ini"), kNew);
  Put(inst_.data, "/p/a.ini", "user's own", kNew + 7);
  Put(Src(), "/p/a.ini", "v3", kNew + 9);
  EXPECT_EQ(RunMerge(), Src() + "/p/a.ini\r\n");
  EXPECT_EQ(ReadBytes(inst_.data + "/p/a.ini"), "user's own");
}

TEST_F(MergeTest, RunAndCyclesFoldersAndDotNamesAreLeftOut) {
  for (const char* r : {"/Run/a.ini", "/Runs/b.ini", "/x/Cycles/c.ini", "/CyclesOld/d.ini",
                        "/.hidden/e.ini", "/.f.ini"}) {
    Put(Src(), r, "new", kNew);
    Put(inst_.data, r, "mine", kOld + 1);  // changed: would be listed if it were looked at
    Put(inst_.image, r, "old", kOld);
  }
  Put(Src(), "/run/g.ini", "new", kNew);  // the test is case-sensitive
  EXPECT_EQ(RunMerge(), "");
  EXPECT_EQ(ReadBytes(inst_.data + "/Runs/b.ini"), "mine");
  EXPECT_EQ(ReadBytes(inst_.data + "/run/g.ini"), "new");
  EXPECT_EQ(Merge(inst_, Src()).CountFiles(), 1);
}

TEST_F(MergeTest, SourceUnderARunFolderMergesNothing) {
  std::string src = dir_.path() + "/Runtime/new";
  Put(src, "/a.ini", "x");
  Merge m(inst_, src);
  m.Run();
  EXPECT_FALSE(fs::exists(inst_.data + "/a.ini"));
}

TEST_F(MergeTest, FolderCreationMakesOneLevelOnly) {
  Put(Src(), "/one/a.ini", "1", kNew);
  Put(Src(), "/two/levels/b.ini", "2", kNew);
  EXPECT_EQ(RunMerge(), "");
  EXPECT_EQ(ReadBytes(inst_.data + "/one/a.ini"), "1");
  EXPECT_EQ(ReadBytes(inst_.image + "/one/a.ini"), "1");
  EXPECT_FALSE(fs::exists(inst_.data + "/two"));
}

TEST_F(MergeTest, LinksAreNotFollowedOutOfTheSource) {
  std::string outside = Put(dir_.path(), "/secret.txt", "outside");
  fs::create_directories(dir_.path() + "/elsewhere");
  Put(dir_.path(), "/elsewhere/x.ini", "outside");
  std::string inside = Put(Src(), "/real.ini", "inside", kNew);
  fs::create_symlink(outside, Src() + "/out.ini");
  fs::create_symlink(dir_.path() + "/elsewhere", Src() + "/linkdir");
  fs::create_symlink(inside, Src() + "/in.ini");
  fs::create_symlink(dir_.path() + "/absent", Src() + "/dangling.ini");
  EXPECT_EQ(RunMerge(), "");
  EXPECT_FALSE(fs::exists(inst_.data + "/out.ini"));
  EXPECT_FALSE(fs::exists(inst_.data + "/linkdir"));
  EXPECT_EQ(ReadBytes(inst_.data + "/in.ini"), "inside");
  EXPECT_FALSE(fs::is_symlink(inst_.data + "/in.ini"));
}

TEST_F(MergeTest, ClearTreeDeletesFilesKeepsFoldersAndStaysInside) {
  std::string keep = Put(dir_.path(), "/keep.txt", "k");
  Put(inst_.undo, "/a/b/old.ini", "x");
  std::string ro = Put(inst_.undo, "/ro.ini", "x");
  plat::SetFileAttributes(ro, plat::kAttrReadOnly);
  fs::create_directories(dir_.path() + "/other");
  Put(dir_.path(), "/other/y.ini", "y");
  fs::create_symlink(dir_.path() + "/other", inst_.undo + "/linkdir");
  fs::create_symlink(keep, inst_.undo + "/link.txt");
  ClearTree(inst_.undo);
  EXPECT_TRUE(fs::is_directory(inst_.undo + "/a/b"));
  EXPECT_FALSE(fs::exists(inst_.undo + "/a/b/old.ini"));
  EXPECT_FALSE(fs::exists(ro));
  EXPECT_FALSE(fs::is_symlink(inst_.undo + "/link.txt"));
  EXPECT_EQ(ReadBytes(keep), "k");
  EXPECT_EQ(ReadBytes(dir_.path() + "/other/y.ini"), "y");
}

// The list is no fixed buffer: every skipped path is kept, however many.
TEST_F(MergeTest, LongSkipListKeepsEveryPath) {
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    std::string r = "/a_rather_long_folder_name_for_many_files/file_" + std::to_string(i) + ".ini";
    Put(Src(), r, "new", kNew);
    Put(inst_.data, r, "mine", kOld + 1);
    Put(inst_.image, r, "old", kOld);
  }
  std::string list = RunMerge();
  EXPECT_GT(list.size(), 8000u);
  size_t lines = 0;
  for (size_t at = 0; (at = list.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 300u);
}

TEST_F(MergeTest, SkipListWrittenOrDeleted) {
  std::string path = inst_.root + "FilesSkip.txt";
  ASSERT_TRUE(WriteSkipList(path, "/x/DATAS/new/a.ini\r\n"));
  EXPECT_EQ(ReadBytes(path), "/x/DATAS/new/a.ini\r\n");
  ASSERT_TRUE(WriteSkipList(path, ""));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(WriteSkipList(path, ""));
}

TEST_F(MergeTest, SourceMustNotOverlapTheTrees) {
  EXPECT_FALSE(SourceOverlapsTrees(Src(), inst_));
  EXPECT_TRUE(SourceOverlapsTrees(inst_.root + "Data", inst_));
  EXPECT_TRUE(SourceOverlapsTrees(inst_.image + "/sub", inst_));
  EXPECT_TRUE(SourceOverlapsTrees(inst_.root, inst_));
  EXPECT_TRUE(SourceOverlapsTrees(dir_.path(), inst_));
  fs::create_symlink(inst_.undo, dir_.path() + "/undo_link");
  EXPECT_TRUE(SourceOverlapsTrees(dir_.path() + "/undo_link", inst_));
  EXPECT_FALSE(SourceOverlapsTrees(inst_.root + "Database", inst_));
}

TEST(SourceRootTest, AbsoluteWithoutTrailingSeparator) {
  EXPECT_EQ(SourceRoot("/x/DATAS/new/"), "/x/DATAS/new");
  EXPECT_EQ(SourceRoot("/x/DATAS/new"), "/x/DATAS/new");
  EXPECT_EQ(SourceRoot("new"), plat::GetCurrentDirectory() + "/new");
  EXPECT_EQ(SourceRoot("/"), "/");
}

}  // namespace
}  // namespace cfgtools
