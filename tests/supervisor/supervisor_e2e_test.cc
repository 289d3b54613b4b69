// Raredurodav on the supervision PC with three equipment PCs, each running Linkserv.
#include <cstring>
#include <filesystem>

#include "platform/pipe.h"
#include "tests/supervisor/site.h"
#include "tests/ui/xsession.h"

namespace supervisor_e2e {
namespace {

constexpr const char* kCommon = "[VarCommon]\nvar1=Temper_V\nvar2=SetPoint\nvar3=Programme en cours\n";

class ThreePcs : public Site {
 protected:
  void SetUp() override {
    MakePcs({"EQ01", "EQ02", "EQ03"});
    for (size_t i = 0; i < equipment_.size(); ++i) {
      Create(*equipment_[i], {"Temper_V", "num", "SetPoint", "num", "WarningMsg", "text", "_Connexions_",
                              "num", "CloseAll", "num", "Programme en cours", "text"});
      equipment_[i]->Agent("set Temper_V " + std::to_string(20 + i));
      Serve(i);
    }
    Create(*super_, {"WarningMsg", "text", "CloseAll", "num"});
  }
  std::string ChanctlGet(TestPc& pc, const std::string& name) {
    Proc p = pc.Start("chanctl", {"get", name}, true);
    std::string line;
    p.ReadLine(&line, 5000);
    return line;
  }
};

TEST_F(ThreePcs, StaticModeMirrorsForwardsAndSignsWarnings) {
  WriteSettings(std::string("[General]\nModeDyn=0\n") + kCommon +
                "[Equip1]\npc=EQ01\n[Equip0002]\npc=EQ02\nprefix=B2\n[Equip3]\npc=EQ03\n");
  StartSupervisor();
  ASSERT_TRUE(Sees("EQ01.Temper_V", "20"));
  ASSERT_TRUE(Sees("B2Temper_V", "21"));
  ASSERT_TRUE(Sees("EQ03.Temper_V", "22"));
  EXPECT_TRUE(Sees("EQ01._Connexions_", "1"));
  EXPECT_EQ(super_->Agent("get EQ01.Command"), "0");
  // A change on an equipment reaches its mirror; a local write goes back without the prefix.
  equipment_[1]->Agent("set Temper_V 33.5");
  EXPECT_TRUE(Sees("B2Temper_V", "33.5"));
  super_->Agent("set EQ03.SetPoint 41");
  EXPECT_TRUE(WaitUntil([&] { return equipment_[2]->Agent("get SetPoint") == "41"; }, 5000));
  // Warnings come signed with the computer; the supervisor's own '=' messages unchanged.
  equipment_[1]->Agent("set WarningMsg Adoor open");
  EXPECT_TRUE(Sees("WarningMsg", "A[EQ02]door open"));
  equipment_[0]->Agent("set WarningMsg =SUPERV%hello");
  EXPECT_TRUE(Sees("WarningMsg", "=SUPERV%hello"));
  EXPECT_EQ(supervisor_.Wait(0), -1);
  // "CloseAll" ends it with exit code 0.
  super_->Agent("set CloseAll 1");
  EXPECT_EQ(supervisor_.Wait(5000), 0);
}

TEST_F(ThreePcs, TheEndOfItsManagerEndsTheSupervisorWithExitCode1AndSaysSo) {
  WriteSettings(std::string("[General]\nModeDyn=0\n") + kCommon + "[Equip1]\npc=EQ01\n");
  StartSupervisor();
  ASSERT_TRUE(Sees("EQ01.Temper_V", "20"));
  super_->StopManager();
  EXPECT_EQ(supervisor_.Wait(10000), 1);
  std::string said = ReadFile(super_->StderrOf("Raredurodav"));
  EXPECT_NE(said.find("the variable manager ended"), std::string::npos) << said;
  StartSupervisor();  // and none runs at its start
  EXPECT_EQ(supervisor_.Wait(10000), 1);
  said = ReadFile(super_->StderrOf("Raredurodav"));
  EXPECT_NE(said.find("no variable manager runs"), std::string::npos) << said;
}

// An equipment that refuses the log-on does not just vanish: the journal says why, and only that.
TEST_F(ThreePcs, ARefusedLogOnIsJournaledWithItsCauseAndNoSecret) {
  ASSERT_TRUE(super_->AddLogin(kUser, "Not-the-pw-9"));  // replaces the good pair
  WriteSettings(std::string("[General]\nModeDyn=0\n") + kCommon + "[Equip1]\npc=EQ01\n");
  StartSupervisor();
  std::string cause = "EQ01: cannot connect: " + plat::PipeErrorText(plat::PipeError::LogonFailure);
  std::string journal;
  EXPECT_TRUE(WaitUntil(
      [&] {
        journal = ReadFile(super_->Folder() + "/journal.txt");
        return journal.find(cause) != std::string::npos;
      },
      20000))
      << journal;
  for (const char* secret : {"Not-the-pw-9", kPassword, kUser})
    EXPECT_EQ(journal.find(secret), std::string::npos) << secret;
  EXPECT_EQ(super_->Agent("get EQ01.Temper_V"), "missing");
}

TEST_F(ThreePcs, DynamicModeNumbersEquipmentOnceAndNeverTheOwnComputer) {
  // The supervision PC serves its own table too: it must not become an equipment.
  Proc own = super_->Start("Linkserv");
  WriteSettings(std::string(kCommon) +
                "[Groupes]\nNameGroup1=LABO\n"
                "NameProvider1=Microsoft Windows Network\n"
                "[Network]\nLABO=EQ01, SUPERV, eq01, EQ02, EQ03\nOTHER=EQ09\n");
  StartSupervisor();
  ASSERT_TRUE(Sees("0003.Temper_V", "22"));
  EXPECT_EQ(super_->Agent("get 0001.Temper_V"), "20");
  EXPECT_EQ(super_->Agent("get 0002.Temper_V"), "21");
  EXPECT_EQ(super_->Agent("get 0004.Temper_V"), "missing");
  EXPECT_EQ(super_->Agent("get 0003.Command"), "0");
  // A local write to 0002.SetPoint is the equipment's SetPoint.
  super_->Agent("set 0002.SetPoint 12.5");
  EXPECT_TRUE(WaitUntil([&] { return equipment_[1]->Agent("get SetPoint") == "12.5"; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return equipment_[0]->Agent("get _Connexions_") == "1"; }, 5000));
  EXPECT_EQ(super_->Agent("get _Connexions_"), "missing");
}

TEST_F(ThreePcs, StoppedServerIsDroppedAndAStaticEquipmentComesBackAtTheNextScan) {
  WriteSettings(std::string("[General]\nModeDyn=0\n") + kCommon +
                "[Equip1]\npc=EQ01\n[Equip2]\npc=EQ02\n[Equip3]\npc=EQ03\n");
  StartSupervisor();
  ASSERT_TRUE(Sees("EQ02.Temper_V", "21"));
  servers_[1].Kill();
  EXPECT_TRUE(Sees("EQ02.Temper_V", "missing"));
  EXPECT_EQ(super_->Agent("get EQ02.Command"), "0");  // the slot and its command stay
  EXPECT_EQ(super_->Agent("get EQ01.Temper_V"), "20");
  Serve(1);
  equipment_[1]->Agent("set Temper_V 25");
  EXPECT_TRUE(Sees("EQ02.Temper_V", "25", 30000));
}

TEST_F(ThreePcs, ProgramSelectionCopiesToTheEquipmentAndSetsItsCurrentProgram) {
  WriteSettings(std::string(kCommon) + "[Network]\nLABO=EQ01, EQ02, EQ03\n");
  std::filesystem::create_directories(Share("EQ03") + "/D/Quorrel3/data/prog");
  std::filesystem::create_directories(Share("EQ03") + "/D/Quorrel3/data/run");
  std::ofstream(super_->Folder() + "/prog/CYCLE12.prg") << "program";
  StartSupervisor();
  ASSERT_TRUE(Sees("0003.Temper_V", "22"));
  super_->Agent("set NetChoixProg 0003.CYCLE12");
  EXPECT_TRUE(WaitUntil(
      [&] { return ChanctlGet(*equipment_[2], "Programme en cours").find("CYCLE12") != std::string::npos; },
      5000));
  EXPECT_EQ(ReadFile(Share("EQ03") + "/D/Quorrel3/data/prog/CYCLE12.prg"), "program");
  EXPECT_EQ(ReadFile(super_->UiLog()).find("box"), std::string::npos);
  // A running program: the file is copied, the selection refused with the error box.
  std::filesystem::remove(Share("EQ03") + "/D/Quorrel3/data/prog/CYCLE12.prg");
  std::ofstream(Share("EQ03") + "/D/Quorrel3/data/run/run.dat") << "";
  super_->Agent("set NetChoixProg 0003.CYCLE12");
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ReadFile(super_->UiLog()).find("box\tEQ03\tError:\\nCan't change equipment current profile") !=
               std::string::npos;
      },
      5000));
  EXPECT_TRUE(std::filesystem::exists(Share("EQ03") + "/D/Quorrel3/data/prog/CYCLE12.prg"));
}

// The outside programs under a private X server, with their real windows.
class OnXDisplay : public ThreePcs {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok());
    ThreePcs::SetUp();
    log_ = super_->Folder() + "/standins.log";
  }
  // The supervisor (and with it the programs it started) ends before the display goes: a program
  // it started that had not yet reached the display would otherwise wait without one.
  void TearDown() override { supervisor_.Kill(); }
  void StartOnDisplay() {
    StartSupervisor({"QR_STANDIN_LOG=" + log_, "QR_UI=fltk", "DISPLAY=" + x_.Display()});
  }
  int Lines(const std::string& start) {
    std::string all = ReadFile(log_);
    int n = 0;
    for (size_t at = all.find(start); at != std::string::npos; at = all.find(start, at + 1))
      n += at == 0 || all[at - 1] == '\n';
    return n;
  }
  uitest::Xvfb x_;
  std::string log_;
};

TEST_F(OnXDisplay, DashboardStartsOnceThenComesToTheFrontAndClosesWithCloseAllQrl2) {
  WriteSettings(std::string("[General]\nModeDyn=0\nLocalSystem=0\nNetOptimize=0\n") + kCommon +
                "[Equip1]\npc=EQ01\n[Equip2]\npc=EQ02\n");
  StartOnDisplay();
  ASSERT_TRUE(Sees("EQ01.Temper_V", "20"));
  super_->Agent("set EQ01.Command 6");
  ASSERT_TRUE(uitest::WaitForWindow("EQ01", 10000));
  EXPECT_TRUE(Sees("EQ01.Command", "0"));
  std::string start = ReadFile(log_);
  EXPECT_NE(start.find("start\tdashpan\t"), std::string::npos);
  EXPECT_NE(
      start.find("\t" + Share("EQ01") + "/D/Quorrel3/Data\t/connect=EQ01\t/w\t/hq\t/no\t/session=1\t/lg="),
      std::string::npos)
      << start;
  super_->Agent("set EQ01.Command 6");
  EXPECT_TRUE(WaitUntil([&] { return Lines("focus\tdashpan") >= 1; }, 5000));
  EXPECT_EQ(Lines("start\tdashpan"), 1);
  super_->Agent("set CloseAllQrl2 1");
  EXPECT_TRUE(WaitUntil([&] { return Lines("closed\tdashpan") == 1; }, 5000));
}

TEST_F(OnXDisplay, InternetInterfaceIsNotStartedWhileOneRuns) {
  WriteSettings(std::string("[General]\nModeDyn=0\n") + kCommon + "[Equip1]\npc=EQ01\n");
  StartOnDisplay();
  ASSERT_TRUE(Sees("EQ01.Temper_V", "20"));
  uitest::Program running({std::string(QR_GATEWAY_BIN_DIR) + "/qrl2-nets-network", "PC12"});
  ASSERT_TRUE(uitest::WaitForWindow("Internet Interface - PC12", 5000));
  super_->Agent("set EQ01.Command 7");
  EXPECT_TRUE(Sees("EQ01.Command", "0"));
  super_->Agent("set EQ01.Command 8");
  ASSERT_TRUE(WaitUntil([&] { return Lines("start\tremote_refresh") == 1; }, 10000));
  EXPECT_EQ(Lines("start\tqrl2-nets-network"), 0);
  EXPECT_NE(ReadFile(log_).find("\tEQ01"), std::string::npos);
  // What the supervisor starts does not write into this test's output: one that outlived the
  // test would hold ctest's pipe open and the test would end as timed out.
  std::string log = ReadFile(log_);
  size_t at = log.find("start\tremote_refresh\t");
  ASSERT_NE(at, std::string::npos);
  std::string pid = std::to_string(std::atoi(log.c_str() + at + std::strlen("start\tremote_refresh\t")));
  std::error_code ec;
  EXPECT_NE(std::filesystem::read_symlink("/proc/" + pid + "/fd/1", ec),
            std::filesystem::read_symlink("/proc/self/fd/1"));
}

TEST_F(OnXDisplay, MessageWindowSendsTheSignedTextToTheEquipment) {
  WriteSettings(std::string("[General]\nModeDyn=0\n") + kCommon + "[Equip1]\npc=EQ01\n[Equip2]\npc=EQ02\n");
  StartOnDisplay();
  ASSERT_TRUE(Sees("EQ02.Temper_V", "21"));
  super_->Agent("set EQ02.Command 5");
  auto w = uitest::WaitForWindow("EQ02", 10000);  // the message window bears the computer's name
  ASSERT_TRUE(w);
  uitest::ClickAt(w->x + w->w / 2, w->y + 12);  // into the text field
  uitest::TypeText("door open");
  uitest::PressKey("Return");
  // The equipment gets "=SUPERV%door open§<time>" (a set request of this connection is not
  // reported back to it).
  EXPECT_TRUE(WaitUntil(
      [&] { return equipment_[1]->Agent("get WarningMsg").rfind("=SUPERV%door open", 0) == 0; }, 5000))
      << equipment_[1]->Agent("get WarningMsg");
  EXPECT_EQ(equipment_[0]->Agent("get WarningMsg"), "");
  EXPECT_TRUE(Sees("EQ02.Command", "0"));
}

}  // namespace
}  // namespace supervisor_e2e
