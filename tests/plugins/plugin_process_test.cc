// The plug-ins as the editor starts them: real processes, headless, with nobody at the window
// (a modal window then closes by itself once its set-up has run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/process.h"
#include "tests/plugins/plugin_fixture.h"

namespace plugin_test {
namespace {

namespace fs = std::filesystem;

class PlugInProcessTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    setenv("QR_UI", "headless", 1);
    setenv("QR_UI_LOG", UiLog().c_str(), 1);
  }
  std::string UiLog() const { return dir_ / "ui.log"; }
  std::string UiText() const { return plat::testing::ReadBytes(UiLog()); }
  // The plug-in started on its own; its exit code (-1: still running after 30 s).
  int RunAlone(const std::string& program, const std::string& args = "") {
    plat::Process p = plat::StartProcess(program + (args.empty() ? "" : " " + args));
    if (!p.Valid() || !p.Wait(30000)) return -1;
    return p.ExitCode();
  }
  // A copy of a plug-in in a folder of its own, with the given files beside it.
  std::string Alone(const std::string& name, const std::vector<std::string>& beside = {}) {
    fs::create_directories(dir_ / "alone");
    for (const std::string& f : beside) fs::copy_file(Bin(f), dir_ / ("alone/" + f));
    std::string copy = dir_ / ("alone/" + name);
    fs::copy_file(Bin(name), copy);
    return copy;
  }
};

TEST_F(PlugInProcessTest, ShockplanRunsThroughItsReadOutIgnoringItsArguments) {
  Editor e(dir_, ShockplanProgram(), {Bin("Shockplan"), "/session=2", "--fault"});
  ASSERT_TRUE(e.Ready());
  ASSERT_TRUE(WaitUntil([&] { return e.Starts("plugin-exit\t"); }, 30000));
  EXPECT_TRUE(e.Has("plugin-exit\t0"));
  ASSERT_FALSE(e.Requests().empty());
  EXPECT_EQ(e.Requests().back(), "EnProgW=0");
  EXPECT_NE(UiText().find("window\tShockplan - choc thermique 3 zones"), std::string::npos);
}

TEST_F(PlugInProcessTest, AProgramOfTheWrongShapeEndsShockplanBeforeItDisablesTheEditor) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    const char* lastRequest;
  } cases[] = {
      {ShockplanProgram("channel DefrostCycle 0 999 100", "channel Cycles 0 9999 10",
                        "channel ConsFroid -80 20 -40 -40"),
       {Bin("Shockplan")}, "voie=ConsFroid seg=-1 ?"},
      {ShockplanProgram(), {"--fault", "shape", Bin("Shockplan")}, "voie=ConsNacelle seg=-1 ?"},
      {"segments 60 60 60 60\ncount 1\nchannel ConsNacelle 0 1 1 1 1 1\n", {Bin("Shockplan")},
       "voie=ConsNacelle seg=-1 ?"},
  };
  for (const Case& c : cases) {
    plat::testing::TempDir dir;
    Editor e(dir, c.program, c.args);
    ASSERT_TRUE(e.Ready());
    ASSERT_TRUE(WaitUntil([&] { return e.Starts("plugin-exit\t"); }, 30000)) << c.lastRequest;
    EXPECT_TRUE(e.Has("plugin-exit\t0"));
    ASSERT_FALSE(e.Requests().empty());
    EXPECT_EQ(e.Requests().back(), c.lastRequest);
    EXPECT_FALSE(e.HasRequest("EnProgW=0"));
  }
}

TEST_F(PlugInProcessTest, ShockeditReadsTheProgramOnceAndEndsWithItsWindow) {
  Editor e(dir_, ShockeditProgram(), {Bin("Shockedit")});
  ASSERT_TRUE(e.Ready());
  ASSERT_TRUE(WaitUntil([&] { return e.Starts("plugin-exit\t"); }, 30000));
  EXPECT_TRUE(e.Has("plugin-exit\t0"));
  EXPECT_EQ(e.Requests(), (std::vector<std::string>{"voie=conschaud seg=0 ?", "voie=conschaud seg=1 ?",
                                                    "voie=consfroid seg=1 ?", "voie=consfroid seg=0 ?",
                                                    "bouc=0 ?"}));
}

// The editor drops the exchange instead of answering the first request: the read that finds
// the variable gone ends the plug-in there, with exit code 0.
TEST_F(PlugInProcessTest, TheExchangeGoingAwayEndsEitherPlugInInTheMiddleOfAWait) {
  for (const char* name : {"Shockplan", "Shockedit"}) {
    plat::testing::TempDir dir;
    Editor e(dir, name == std::string("Shockplan") ? ShockplanProgram() : ShockeditProgram(),
             {"--fault", "vanish", Bin(name)});
    ASSERT_TRUE(e.Ready());
    ASSERT_TRUE(WaitUntil([&] { return e.Starts("plugin-exit\t"); })) << name;
    EXPECT_TRUE(e.Has("plugin-exit\t0")) << name;
    EXPECT_EQ(e.Requests().size(), 1u) << name;
  }
}

TEST_F(PlugInProcessTest, WithoutTheEditorBothEndAtOnceSilently) {
  for (const char* name : {"Shockplan", "Shockedit"}) {
    EXPECT_EQ(RunAlone(Bin(name)), 0) << name;
  }
  EXPECT_EQ(UiText(), "");  // no window, no box
}

TEST_F(PlugInProcessTest, AMissingLanguageLibraryEndsShockeditWithMissingFile) {
  std::string copy = Alone("Shockedit");
  EXPECT_EQ(RunAlone(copy), 16);
  EXPECT_NE(UiText().find("box\tMissing file\t" + (dir_ / "alone/ShockresFR.dll")), std::string::npos)
      << UiText();
}

TEST_F(PlugInProcessTest, ShockeditFallsBackToTheEnglishLibrary) {
  Editor e(dir_, ShockeditProgram());
  ASSERT_TRUE(e.Ready());
  std::string copy = Alone("Shockedit", {"ShockresEN.dll"});
  EXPECT_EQ(RunAlone(copy), 0);
  EXPECT_NE(UiText().find("window\tShockedit - hot/cold shock"), std::string::npos) << UiText();
}

TEST_F(PlugInProcessTest, AMissingLibraryEndsShockplanWithTheModuleReport) {
  Editor e(dir_, ShockplanProgram());
  ASSERT_TRUE(e.Ready());
  EXPECT_EQ(RunAlone(Alone("Shockplan")), 1);
  EXPECT_NE(UiText().find("Cannot load the resource module"), std::string::npos) << UiText();
  EXPECT_TRUE(e.Requests().empty());
}

TEST_F(PlugInProcessTest, HelpIsAnsweredWithoutTheEditor) {
  for (const char* name : {"Shockplan", "Shockedit", "progeditsim"}) {
    std::string out = dir_ / (std::string(name) + ".txt");
    EXPECT_EQ(std::system((Bin(name) + " --help > " + out).c_str()), 0) << name;
    EXPECT_EQ(plat::testing::ReadBytes(out).rfind("Usage: ", 0), 0u) << name;
  }
}

}  // namespace
}  // namespace plugin_test
