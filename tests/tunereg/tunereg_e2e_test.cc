// Tunereg end to end: start-up failures and their boxes, OK and Cancel answered from the script,
// the engine told through Compile_Script or Script.conf, and the regulation file never half
// written.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/tunereg/tunereg_fixture.h"

namespace tunereg_test {
namespace {

class Tunereg : public TuneregTest {
 protected:
  void SetUp() override {
    TuneregTest::SetUp();
    table_ = Write(Settings() + "tunereg.ini", kTable);
    regul_ = Write(Regul() + "boiler.regul", kRegul);
  }
  static std::string Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Box(const std::string& text) const { return "box\tTunereg.exe\t" + text + "\t1\n"; }
  std::string table_, regul_;
};

TEST_F(Tunereg, WithoutArgumentItEndsAtOnceShowingNothing) {
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(ReadBytes(regul_), kRegul);
}

TEST_F(Tunereg, HelpTellsTheUsage) {
  EXPECT_EQ(Run({{"--help"}}), 0);
  EXPECT_EQ(ReadBytes(dir_ / "stdout.txt").rfind("Usage: Tunereg NAME\n", 0), 0u);
  EXPECT_EQ(Log(), "");
}

TEST_F(Tunereg, EachCauseOfAnInvalidTableShowsItsBox) {
  struct Case {
    const char* what;
    const char* table;  // null: no table anywhere
  } cases[] = {
      {"no table in either place", nullptr},
      {"one Action row", "[Action]\r\nAction1=2/4\r\n[Speed]\r\nSpeed1=10/20\r\nSpeed2=20/40\r\n"},
      {"one Speed row", "[Action]\r\nAction1=2/4\r\nAction2=3/6\r\n[Speed]\r\nSpeed1=10/20\r\n"},
      {"an Action row without /",
       "[Action]\r\nAction1=2/4\r\nAction2=3-6\r\n[Speed]\r\nSpeed1=10/20\r\nSpeed2=20/40\r\n"},
      {"a Speed row without /",
       "[Action]\r\nAction1=2/4\r\nAction2=3/6\r\n[Speed]\r\nSpeed1=10/20\r\nSpeed2=20\r\n"},
      {"a gap after the first row",
       "[Action]\r\nAction1=2/4\r\nAction3=3/6\r\n[Speed]\r\nSpeed1=10/20\r\nSpeed2=20/40\r\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(LogFile());
    std::filesystem::remove(table_);
    if (c.table) Write(table_, c.table);
    EXPECT_EQ(Run({{"boiler"}, "ok"}), 0) << c.what;
    EXPECT_EQ(Log(), Box("Invalid Tunereg.ini")) << c.what;
    EXPECT_EQ(ReadBytes(regul_), kRegul) << c.what;
  }
}

TEST_F(Tunereg, AMissingOrIncompleteRegulationShowsItsFullPath) {
  struct Case {
    const char* what;
    const char* name;
    const char* regul;  // null: no file
  } cases[] = {
      {"no file", "furnace", nullptr},
      {"no TReg_max", "boiler", "[ACTION]\r\ncka_min=3\r\ncka_max=5\r\n[AUTRES]\r\nTReg_min=20\r\n"},
      {"an empty cka_min", "boiler",
       "[ACTION]\r\ncka_min=\r\ncka_max=5\r\n[AUTRES]\r\nTReg_min=20\r\nTReg_max=40\r\n"},
      {"a name with a folder", "../settings/boiler", nullptr},
  };
  Write(Settings() + "boiler.regul", kRegul);  // what a name with a folder would reach
  for (const Case& c : cases) {
    std::filesystem::remove(LogFile());
    if (c.regul) Write(regul_, c.regul);
    EXPECT_EQ(Run({{c.name}, "ok"}), 0) << c.what;
    EXPECT_EQ(Log(), Box(Regul() + c.name + ".regul")) << c.what;
  }
  EXPECT_EQ(ReadBytes(Settings() + "boiler.regul"), kRegul);
}

TEST_F(Tunereg, TheTableBesideTheProgramServesWhenTheSettingsFolderHasNone) {
  std::filesystem::remove(table_);
  Write(dir_ / "bin/tunereg.ini",
        "[Action]\r\nAction1=1/2\r\nAction2=5/5\r\n[Speed]\r\nSpeed1=5/5\r\nSpeed2=50/60\r\n");
  EXPECT_EQ(Run({{"boiler"}, "ok"}), 0);
  EXPECT_NE(ReadBytes(regul_).find("cka_min=5.0\r\ncka_max=5.0\r\n"), std::string::npos) << ReadBytes(regul_);
  EXPECT_NE(ReadBytes(regul_).find("TReg_min=5.0\r\nTReg_max=5.0\r\n"), std::string::npos);
  // The settings folder's table comes first.
  Write(table_, kTable);
  Write(regul_, kRegul);
  EXPECT_EQ(Run({{"boiler"}, "ok"}), 0);
  EXPECT_EQ(ReadBytes(regul_), kRegulPlaced);
}

TEST_F(Tunereg, OkWithoutSupervisorWritesThePlacedRowsAndAsksForACompilation) {
  int compile = Variable("Compile_Script", 0);
  std::string conf = Write(Regul() + "Script.conf", "script");
  plat::SetLastWriteTime(conf, plat::FileTimeFromUnix(1577836800));
  for (float supervisor : {-1.0f, 1.0f}) {  // absent, or there but not above 1
    int id = supervisor < 0 ? -1 : Variable("_Raredurodav_", supervisor);
    Write(regul_, kRegul);
    SetV(compile, nullptr, false, 0, 0);
    std::filesystem::remove(LogFile());
    EXPECT_EQ(Run({{"boiler"}, "ok"}), 0);
    EXPECT_EQ(ReadBytes(regul_), kRegulPlaced);
    EXPECT_EQ(Value(compile), 1.0f) << supervisor;
    std::string caption = Regul() + "boiler.regul";
    EXPECT_EQ(Log(), "window\t" + caption + "\nwindow\t" + caption + "\tanswered 1\n");
    EXPECT_EQ(plat::GetFileInfo(conf)->lastWriteTime, plat::FileTimeFromUnix(1577836800));
    if (id >= 0) CloseV(id, true);
  }
}

TEST_F(Tunereg, OkUnderASupervisorMarksScriptConfInsteadAndKeepsItsBytes) {
  int compile = Variable("Compile_Script", 0);
  Variable("_Raredurodav_", 2.0f);
  std::string bytes = "script\0with a zero byte" + std::string(3000, 'z') + "\r\nend";
  std::string conf = Write(Regul() + "Script.conf", bytes);
  plat::SetLastWriteTime(conf, plat::FileTimeFromUnix(1577836800));
  plat::FileTime before = plat::SystemTimeAsFileTime() - 20000000;
  EXPECT_EQ(Run({{"boiler"}, "ok"}), 0);
  EXPECT_EQ(ReadBytes(regul_), kRegulPlaced);
  EXPECT_EQ(Value(compile), 0.0f);
  EXPECT_GE(plat::GetFileInfo(conf)->lastWriteTime, before);
  EXPECT_EQ(ReadBytes(conf), bytes);
}

TEST_F(Tunereg, CancelOrNoAnswerLeavesEverythingAsItWas) {
  int compile = Variable("Compile_Script", 0);
  Variable("_Raredurodav_", 2.0f);
  std::string conf = Write(Regul() + "Script.conf", "script");
  plat::SetLastWriteTime(conf, plat::FileTimeFromUnix(1577836800));
  for (const char* answers : {"cancel", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(Run({{"boiler"}, answers}), 0);
    EXPECT_EQ(ReadBytes(regul_), kRegul);
    EXPECT_EQ(Value(compile), 0.0f);
    EXPECT_EQ(plat::GetFileInfo(conf)->lastWriteTime, plat::FileTimeFromUnix(1577836800));
  }
}

// A regulation file large enough that writing it takes a while.
std::string LargeRegul() {
  std::string s = kRegul;
  for (int i = 0; i < 40000; ++i) s += "; history line " + std::to_string(i) + " of the loop's tuning\r\n";
  return s;
}

TEST_F(Tunereg, ACrashOrAFullDiskWhileWritingLeavesTheFileAsItWas) {
  int compile = Variable("Compile_Script", 0);
  std::string before = LargeRegul();
  Write(regul_, before);
  // The file grows past the limit while it is written: SIGXFSZ ends the program there.
  EXPECT_EQ(Run({{"boiler"}, "ok", before.size() / 2}), 128 + SIGXFSZ);
  EXPECT_EQ(ReadBytes(regul_), before);
  EXPECT_EQ(Value(compile), 0.0f);
  // The same with the signal ignored: the write fails as on a full disk, and the user is told.
  std::filesystem::remove(LogFile());
  EXPECT_EQ(Run({{"boiler"}, "ok", before.size() / 2, true}), 0);
  EXPECT_EQ(ReadBytes(regul_), before);
  EXPECT_EQ(Value(compile), 0.0f);
  EXPECT_NE(Log().find(Box("Cannot write " + regul_)), std::string::npos) << Log();
}

TEST_F(Tunereg, KilledAtAnyMomentTheFileIsTheOldOneOrTheWholeNewOne) {
  std::string before = LargeRegul();
  Write(regul_, before);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Run({{"boiler"}, "ok"}), 0);
  auto full = std::chrono::steady_clock::now() - start;
  std::string after = ReadBytes(regul_);
  ASSERT_NE(after, before);
  ASSERT_NE(after.find("cka_Approche=4.5\r\n"), std::string::npos);
  int olds = 0, news = 0;
  for (int i = 0; i < 24; ++i) {
    Write(regul_, before);
    pid_t pid = Start({{"boiler"}, "ok"});
    std::this_thread::sleep_for(full * i / 20);
    kill(pid, SIGKILL);
    Wait(pid);
    std::string now = ReadBytes(regul_);
    ASSERT_TRUE(now == before || now == after) << "killed after " << i << "/20 of a run: a mixture";
    (now == before ? olds : news)++;
  }
  std::printf("killed runs: %d left the old file, %d the new one\n", olds, news);
}

}  // namespace
}  // namespace tunereg_test
