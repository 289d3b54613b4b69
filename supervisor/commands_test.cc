// The message loop's rules and the equipment commands, on fake equipment and a fake desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "platform/files.h"
#include "supervisor/command_lines.h"
#include "supervisor/test_fakes.h"

namespace supervisor::testing {
namespace {

constexpr const char* kThree = "[VarCommon]\nvar1=Programme en cours\n[Network]\nLABO=PC1, PC2, PC3\n";

class CommandTest : public SupervisorFixture {
 protected:
  void Connect(const std::string& ini) {
    for (const char* pc : {"PC1", "PC2", "PC3"})
      net_.Add(pc)->list = {Record("Programme en cours", kTypeText, 0, "NONE")};
    Make(ini);
    sv_->ScanNetwork();
    Ticks(1);
    Pump();
  }
  void Command(const std::string& prefix, float value) {
    DSetVF(SearchV((prefix + "Command").c_str()), value);
    Pump();
  }
  std::string Equipment(const std::string& pc) { return dir_.path() + "/shares/" + pc + "/D/Quorrel3"; }
};

TEST_F(CommandTest, ValueIsRoundedToACommandAndResetButZeroRunsNothing) {
  Connect(kThree);
  Command("0001.", 2.6f);
  ASSERT_EQ(desktop_.started.size(), 1u);
  EXPECT_EQ(desktop_.started[0], "explorer.exe " + Equipment("PC1") + "/data/cycles");
  EXPECT_FLOAT_EQ(Value("0001.Command"), 0);
  Command("0001.", 0);
  Command("0001.", 1.4f);
  ASSERT_EQ(desktop_.started.size(), 2u);
  EXPECT_EQ(desktop_.started[1], "trendview.exe");
  EXPECT_EQ(desktop_.folders[1], Equipment("PC1"));
}

TEST_F(CommandTest, ValueBeyondEveryCommandRunsNothingAndIsReset) {
  Connect(kThree);
  for (float v : {1e30f, -1e30f, 3e9f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()}) {
    Command("0001.", v);
    EXPECT_TRUE(desktop_.started.empty()) << v;
    EXPECT_FLOAT_EQ(Value("0001.Command"), 0) << v;
  }
}

TEST_F(CommandTest, NotificationOfAnyOtherVariableDoesNothing) {
  Connect(kThree);
  int other = CreateV("Unrelated", kTypeNumeric, false);
  EXPECT_EQ(sv_->Dispatch({kMsgChange, uint64_t(other), 0x40400000}), kKeepRunning);
  EXPECT_TRUE(desktop_.started.empty());
  for (auto& [name, server] : net_.servers) EXPECT_TRUE(server->sets.empty());
}

TEST_F(CommandTest, DashboardTwiceBringsTheRunningOneToTheFront) {
  Connect(kThree);
  Command("0002.", 6);
  ASSERT_EQ(desktop_.started.size(), 1u);
  EXPECT_EQ(desktop_.started[0], Equipment("PC2") + "/dashpan.exe /w /hq /lg=" + GetLang());
  desktop_.windows.push_back({77, "PC2", 1001, false, true});
  desktop_.windows.push_back({78, "pc2", 1002, false, true});
  Command("0002.", 6);
  EXPECT_EQ(desktop_.started.size(), 1u);
  EXPECT_EQ(desktop_.done, (std::vector<std::string>{"activate 77", "foreground 77"}));
  desktop_.windows[0].minimized = true;
  Command("0002.", 6);
  EXPECT_EQ(desktop_.done.back(), "restore 77");
}

TEST_F(CommandTest, LocalDashboardGetsTheDataFolderTheComputerAndTheNextSession) {
  Connect(std::string(kThree) + "[General]\nLocalSystem=0\nNetOptimize=0\n");
  sv_->SetSessionCounter(3);
  Command("0001.", 6);
  ASSERT_EQ(desktop_.started.size(), 1u);
  EXPECT_EQ(desktop_.started[0], plat::GetCurrentDirectory() + "/dashpan.exe \"" + Equipment("PC1") +
                                     "/Data\" \"/connect=PC1\" /w /hq /no /session=4 /lg=" + GetLang());
}

TEST_F(CommandTest, InternetInterfaceStartsOnceAndRemoteUpdateAlwaysAdvancesTheSession) {
  Connect(kThree);
  desktop_.windows.push_back({5, "internet interface - PC12", 0, false, true});
  Command("0001.", 7);
  EXPECT_TRUE(desktop_.started.empty());
  EXPECT_EQ(sv_->SessionCounter(), 0);
  desktop_.windows.clear();
  Command("0001.", 7);
  Command("0003.", 8);
  ASSERT_EQ(desktop_.started.size(), 2u);
  EXPECT_EQ(desktop_.started[0], plat::GetCurrentDirectory() + "/qrl2-nets-network.exe \"" +
                                     Equipment("PC1") + "/Data\" /session=1");
  EXPECT_EQ(desktop_.started[1], plat::GetCurrentDirectory() + "/Remote_Refresh.exe \"PC3\"");
  EXPECT_EQ(sv_->SessionCounter(), 2);
}

TEST_F(CommandTest, MessageGoesToTheEquipmentOrToEveryConnectedOne) {
  Connect(kThree);
  std::vector<std::string> captions;
  MessageInput answer{"door open", false};
  sv_->askMessage = [&](const std::string& caption, MessageInput* out) {
    captions.push_back(caption);
    *out = answer;
    return true;
  };
  Command("0002.", 5);
  ASSERT_EQ(net_.servers["PC2"]->sets.size(), 1u);
  EXPECT_EQ(net_.servers["PC2"]->sets[0].rfind("V_WarningMsg=\"=SUPER%door open\xA7", 0), 0u);
  EXPECT_TRUE(net_.servers["PC1"]->sets.empty());
  answer.broadcast = true;
  net_.servers["PC3"]->up = false;  // its pipe fails: skipped, the others still get it
  Command("0002.", 5);
  EXPECT_EQ(net_.servers["PC1"]->sets.size(), 1u);
  EXPECT_EQ(net_.servers["PC2"]->sets.size(), 2u);
  EXPECT_EQ(captions, (std::vector<std::string>{"PC2", "PC2"}));
}

TEST_F(CommandTest, ProgramSelectionCopiesTheProgramAndSetsTheCurrentOne) {
  Connect(kThree);
  std::filesystem::create_directories(std::string(GetPath(3)));
  std::filesystem::create_directories(Equipment("PC3") + "/data/prog");
  std::filesystem::create_directories(Equipment("PC3") + "/data/run");
  std::ofstream(std::string(GetPath(3)) + "CYCLE12.prg") << "program";
  std::vector<std::string> boxes;
  sv_->errorBox = [&](const std::string& text, const std::string& caption) {
    boxes.push_back(caption + ": " + text);
  };
  int choice = SearchV("NetChoixProg");
  ASSERT_TRUE(SetV(choice, "0003.CYCLE12", true, 0, 0));
  Pump();
  EXPECT_TRUE(plat::FileExists(Equipment("PC3") + "/data/prog/CYCLE12.prg"));
  EXPECT_EQ(Text("0003.Programme en cours"), "CYCLE12");
  ASSERT_EQ(net_.servers["PC3"]->sets.size(), 1u);
  EXPECT_EQ(net_.servers["PC3"]->sets[0], "V_Programme en cours=\"CYCLE12\"");
  EXPECT_TRUE(boxes.empty());

  std::filesystem::remove(Equipment("PC3") + "/data/prog/CYCLE12.prg");
  std::ofstream(Equipment("PC3") + "/data/run/run.dat") << "running";
  ASSERT_TRUE(SetV(choice, "0003.CYCLE12", true, 0, 0));
  Pump();
  EXPECT_TRUE(plat::FileExists(Equipment("PC3") + "/data/prog/CYCLE12.prg"));
  EXPECT_EQ(boxes, std::vector<std::string>{"PC3: Error:\nCan't change equipment current profile"});
}

TEST_F(CommandTest, CloseAllClosesTheDashboardsOfConnectedEquipmentAndEnds) {
  int closeAll = CreateV("CloseAll", kTypeNumeric, false);
  Connect(kThree);
  desktop_.windows = {{1, "PC1", 0, false, true}, {2, "PC9", 0, false, true}, {3, "PC3", 0, false, true}};
  DSetVF(SearchV("CloseAllQrl2"), 1);
  Pump();
  EXPECT_EQ(desktop_.done, (std::vector<std::string>{"close 1", "close 3"}));
  plat::Msg m{kMsgChange, uint64_t(closeAll), 0};
  EXPECT_EQ(sv_->Dispatch(m), 0);
  EXPECT_FALSE(sv_->Connected(0));
}

TEST(CommandLines, SwitchesFollowTheWindowSwitchAndBlankPathsAreQuoted) {
  LaunchContext c;
  c.directory = "/mnt/q/PC1/D/Quorrel 3";
  c.lang = "FR";
  c.highQual = true;
  c.netOptimize = false;
  EXPECT_EQ(DashboardLine(c), "\"/mnt/q/PC1/D/Quorrel 3/dashpan.exe\" /w /hq /no /lg=FR");
  c.highQual = false;
  c.netOptimize = true;
  EXPECT_EQ(DashboardLine(c), "\"/mnt/q/PC1/D/Quorrel 3/dashpan.exe\" /w /lg=FR");
  EXPECT_EQ(ExplorerLine("/a b/data/prog"), "explorer.exe \"/a b/data/prog\"");
  EXPECT_EQ(BaseName("sub\\dir/CYCLE.prg"), "CYCLE.prg");
}

}  // namespace
}  // namespace supervisor::testing
