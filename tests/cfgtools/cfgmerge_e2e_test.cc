#include "platform/testing/pty_line.h"
#include "tests/cfgtools/cfgtools_fixture.h"

namespace cfgtools_test {
namespace {

// The Parts' cases on one tree: what is copied, backed up, listed and left alone.
TEST_F(CfgtoolsTest, UpdateOfARealTree) {
  Put(Undo(), "/from/last/update.ini", "earlier");
  // A new file: copied into Data and Image, nothing backed up.
  Put(Source(), "/Prog/new.prg", "new program", kNew);
  fs::create_directories(Data() + "/Prog");
  // Equal times, other sizes: the user has not touched it, so it is replaced and backed up.
  Put(Source(), "/same_time.ini", "v2, longer than before", kNew);
  Put(Data(), "/same_time.ini", "v1", kOld);
  Put(Image(), "/same_time.ini", "v1 as shipped", kOld);
  // Both empty, different times: counts as changed.
  std::string empty = Put(Source(), "/empty.ini", "now filled", kNew);
  Put(Data(), "/empty.ini", "", kOld + 10);
  Put(Image(), "/empty.ini", "", kOld);
  // Changed by the user.
  std::string changed = Put(Source(), "/Prog/changed.prg", "v2", kNew);
  Put(Data(), "/Prog/changed.prg", "user's", kOld + 10);
  Put(Image(), "/Prog/changed.prg", "v1", kOld);
  // Run-time folders: neither updated nor listed.
  for (const char* r : {"/Run/run.dat", "/Runs/r.dat", "/Cycles/c.cyc", "/Prog/CyclesOld/x.cyc"}) {
    Put(Source(), r, "delivered", kNew);
    Put(Data(), r, "live", kOld + 10);
    Put(Image(), r, "shipped", kOld);
  }
  ASSERT_EQ(Merge(), 0) << Log();

  EXPECT_EQ(Bytes(Data() + "/Prog/new.prg"), "new program");
  EXPECT_EQ(Bytes(Image() + "/Prog/new.prg"), "new program");
  EXPECT_EQ(TimeOf(Data() + "/Prog/new.prg"), kNew);
  EXPECT_EQ(TimeOf(Image() + "/Prog/new.prg"), kNew);
  EXPECT_FALSE(fs::exists(Undo() + "/Prog"));
  EXPECT_EQ(Bytes(Data() + "/same_time.ini"), "v2, longer than before");
  EXPECT_EQ(Bytes(Image() + "/same_time.ini"), "v2, longer than before");
  EXPECT_EQ(Bytes(Undo() + "/same_time.ini"), "v1");
  EXPECT_EQ(Bytes(Data() + "/empty.ini"), "");
  EXPECT_EQ(Bytes(Data() + "/Prog/changed.prg"), "user's");
  EXPECT_EQ(Bytes(Image() + "/Prog/changed.prg"), "v1");
  for (const char* r : {"/Run/run.dat", "/Runs/r.dat", "/Cycles/c.cyc", "/Prog/CyclesOld/x.cyc"})
    EXPECT_EQ(Bytes(Data() + r), "live") << r;
  // Undo holds this update's backups only; its folders stay.
  EXPECT_FALSE(fs::exists(Undo() + "/from/last/update.ini"));
  EXPECT_TRUE(fs::is_directory(Undo() + "/from/last"));
  std::string list = Bytes(SkipFile());
  EXPECT_EQ(list.size(), empty.size() + changed.size() + 4);
  EXPECT_NE(list.find(empty + "\r\n"), std::string::npos);
  EXPECT_NE(list.find(changed + "\r\n"), std::string::npos);
  EXPECT_NE(Log().find("window\tMise \xE0 jour de la configuration\n"), std::string::npos) << Log();
}

TEST_F(CfgtoolsTest, NothingSkippedDeletesTheOldSkipList) {
  Put(Inst(), "FilesSkip.txt", "/old/DATAS/x/a.ini\r\n");
  Put(Source(), "/a.ini", "a", kNew);
  ASSERT_EQ(Merge(), 0);
  EXPECT_FALSE(fs::exists(SkipFile()));
  EXPECT_EQ(Bytes(Data() + "/a.ini"), "a");
}

// Data and Image carry the source's time, so that the next update knows the file unchanged.
TEST_F(CfgtoolsTest, TimesKeptAcrossTwoUpdates) {
  Put(Source(), "/a.ini", "v1", kOld);
  ASSERT_EQ(Merge(), 0);
  EXPECT_EQ(TimeOf(Data() + "/a.ini"), kOld);
  EXPECT_EQ(TimeOf(Image() + "/a.ini"), kOld);
  Put(Source(), "/a.ini", "v2 is longer", kNew);
  ASSERT_EQ(Merge(), 0);
  EXPECT_EQ(Bytes(Data() + "/a.ini"), "v2 is longer");
  EXPECT_EQ(Bytes(Undo() + "/a.ini"), "v1");
  EXPECT_EQ(TimeOf(Data() + "/a.ini"), kNew);
  EXPECT_EQ(TimeOf(Image() + "/a.ini"), kNew);
  EXPECT_FALSE(fs::exists(SkipFile()));
}

// A copy into Data that cannot be completed (here a file too big to write) leaves the old file
// whole, and nothing half-written beside it.
TEST_F(CfgtoolsTest, InterruptedCopyLeavesTheOldDataFileWhole) {
  Put(Source(), "/big.ini", std::string(64 * 1024, 'n'), kNew);
  Put(Data(), "/big.ini", "old", kOld);
  Put(Image(), "/big.ini", "old", kOld);
  ASSERT_EQ(Merge({.fileSizeLimit = 16 * 1024}), 0);
  EXPECT_EQ(Bytes(Data() + "/big.ini"), "old");
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(Data())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"big.ini"});
}

TEST_F(CfgtoolsTest, RelativeSourceIsTakenFromWhereTheUserStarted) {
  std::string file = Put(Source(), "/a.ini", "a", kNew);
  Put(Data(), "/a.ini", "mine", kOld + 1);
  Put(Image(), "/a.ini", "old", kOld);
  ASSERT_EQ(Merge({.args = {"DATAS/new/"}}), 0);
  EXPECT_EQ(Bytes(SkipFile()), file + "\r\n");  // a full path, for Skipload
}

TEST_F(CfgtoolsTest, SourceThatIsNoFolderChangesNothing) {
  Put(Undo(), "/a.ini", "backup");
  Put(Inst(), "FilesSkip.txt", "/x/DATAS/y/a.ini\r\n");
  EXPECT_EQ(Merge({.args = {dir_ / "DATAS/mistyped"}}), 2);
  EXPECT_EQ(Bytes(Undo() + "/a.ini"), "backup");
  EXPECT_EQ(Bytes(SkipFile()), "/x/DATAS/y/a.ini\r\n");
  EXPECT_NE(Log().find("box\tCfgmerge\t" + dir_ / "DATAS/mistyped"), std::string::npos) << Log();
}

TEST_F(CfgtoolsTest, WithoutArgumentEndsAtOnce) {
  Put(Undo(), "/a.ini", "backup");
  EXPECT_EQ(Run("Cfgmerge"), 0);
  EXPECT_EQ(Bytes(Undo() + "/a.ini"), "backup");
  EXPECT_EQ(Log(), "");
}

TEST_F(CfgtoolsTest, MissingResourceLibraryStopsBeforeAnythingChanges) {
  Put(Undo(), "/a.ini", "backup");
  Put(Source(), "/a.ini", "a", kNew);
  fs::remove(Inst() + "MajResFR.dll");
  fs::remove(Inst() + "MajResEN.dll");
  EXPECT_EQ(Merge(), 16);
  EXPECT_EQ(Log(), "box\tMissing file\t" + Inst() + "MajResFR.dll\t1\n");
  EXPECT_EQ(Bytes(Undo() + "/a.ini"), "backup");
  EXPECT_FALSE(fs::exists(Data() + "/a.ini"));
  fs::remove(Inst() + "SkipResFR.dll");
  fs::remove(Inst() + "SkipResEN.dll");
  Put(Inst(), "FilesSkip.txt", Source() + "/a.ini\r\n");
  EXPECT_EQ(Run("Skipload", {.answers = "ok,yes"}), 16);
  EXPECT_FALSE(fs::exists(Data() + "/a.ini"));
}

TEST_F(CfgtoolsTest, EnglishLibraryWhenTheLanguageSaysSo) {
  StartManager("EN");
  Put(Source(), "/a.ini", "a", kNew);
  ASSERT_EQ(Merge(), 0);
  EXPECT_NE(Log().find("window\tConfiguration update\n"), std::string::npos) << Log();
}

// A user at a terminal sees the files done of the files found.
TEST_F(CfgtoolsTest, ProgressGoesToTheTerminal) {
  plat::testing::PtyLine tty(dir_ / "tty");
  ASSERT_TRUE(tty.Ok());
  Put(Source(), "/a.ini", "a", kNew);
  Put(Source(), "/b/c.ini", "c", kNew);
  ASSERT_EQ(Merge({.terminal = tty.LinkPath()}), 0);
  std::string shown = tty.ReadUntil("\n", 20000);
  EXPECT_NE(shown.find("\r0 / 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r2 / 2  " + Source() + "/"), std::string::npos) << shown;
}

TEST_F(CfgtoolsTest, EveryProgramAnswersHelp) {
  for (const char* p : {"Cfgmerge", "Cfgundo", "Skipload"}) {
    EXPECT_EQ(Run(p, {.args = {"--help"}}), 0) << p;
    EXPECT_NE(Out().find(std::string("Usage: ") + p), std::string::npos) << Out();
  }
  EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace cfgtools_test
