// Discovery and mirroring on fake equipment servers and a private variable manager.
#include <gtest/gtest.h>

#include "gateway/gateway.h"
#include "supervisor/test_fakes.h"

namespace supervisor::testing {
namespace {

constexpr const char* kStatic2 =
    "[General]\nModeDyn=0\n[VarCommon]\nvar1=Temper_V\nvar2=SetPoint\nvar3=Programme en cours\n"
    "[Equip1]\npc=CH01\n[Equip2]\npc=CH02\n";
constexpr const char* kDynamic =
    "[VarCommon]\nvar1=Temper_V\nvar2=SetPoint\n[Network]\nLABO=CH01, CH02, SUPER\nOTHER=PC9\n";

std::vector<VarRecord> EquipmentList() {
  return {Record("Temper_V", kTypeNumeric, 21.5f), Record("SetPoint", kTypeNumeric, 40),
          Record("Unlisted", kTypeNumeric, 1), Record("~Temper_V", kTypeNumeric, 3),
          Record("WarningMsg", kTypeText, 0, "Aok"), Record("_Connexions_", kTypeNumeric, 1)};
}

using StaticTest = SupervisorFixture;
using DynamicTest = SupervisorFixture;

TEST_F(StaticTest, ConfiguredEquipmentKeepSlotsAndDisconnectedCommandVariables) {
  Make(kStatic2);
  EXPECT_EQ(sv_->Table().Count(), 2);
  EXPECT_EQ(State("CH01.Command"), kInError);
  EXPECT_EQ(sv_->Table()[1]->prefix, "CH02.");
  EXPECT_EQ(sv_->Table()[0]->directory, "\\\\CH01\\D\\Quorrel3");
}

TEST_F(StaticTest, ListMirrorsTheChosenNamesUnderThePrefix) {
  auto pc1 = net_.Add("CH01");
  pc1->list = EquipmentList();
  Make(kStatic2);
  sv_->ScanNetwork();
  EXPECT_EQ(State("CH01.Command"), kValid);
  EXPECT_EQ(net_.opened, (std::vector<std::string>{"CH01", "CH02"}));
  Ticks(1);
  EXPECT_FLOAT_EQ(Value("CH01.Temper_V"), 21.5f);
  EXPECT_FLOAT_EQ(Value("CH01._Connexions_"), 1);
  EXPECT_EQ(Text("CH01.WarningMsg"), "Aok");
  EXPECT_LT(SearchV("CH01.Unlisted"), 0);
  EXPECT_LT(SearchV("CH01.~Temper_V"), 0);
  EXPECT_EQ(sv_->Map()[SearchV("CH01.SetPoint")], 0);
  EXPECT_TRUE(sv_->Table()[0]->listed);
}

TEST_F(StaticTest, SlotsOfOnePhaseArePolledOnTheSameTicks) {
  std::string ini = "[General]\nModeDyn=0\n";
  std::vector<std::shared_ptr<FakeServer>> servers;
  for (int i = 1; i <= 7; ++i) {
    ini += "[Equip" + std::to_string(i) + "]\npc=PC" + std::to_string(i) + "\n";
    servers.push_back(net_.Add("PC" + std::to_string(i)));
  }
  Make(ini);
  sv_->ScanNetwork();
  Ticks(1);  // tick 1 lists everyone
  for (auto& s : servers) ASSERT_EQ(s->lists, 1);
  Ticks(1);  // tick 2: slots 2 and 5
  std::vector<int> polls;
  for (auto& s : servers) polls.push_back(s->polls);
  EXPECT_EQ(polls, (std::vector<int>{0, 0, 1, 0, 0, 1, 0}));
  Ticks(1);  // tick 3: slots 0, 3, 6
  polls.clear();
  for (auto& s : servers) polls.push_back(s->polls);
  EXPECT_EQ(polls, (std::vector<int>{1, 0, 1, 1, 0, 1, 1}));
}

TEST_F(StaticTest, ServerThatStopsAnsweringIsDroppedAfterTheThirdFailureAndAFailedReopen) {
  auto pc1 = net_.Add("CH01");
  pc1->list = EquipmentList();
  Make("[General]\nModeDyn=0\n[VarCommon]\nvar1=Temper_V\n[Equip1]\npc=CH01\n");
  sv_->ScanNetwork();
  Ticks(3);  // listed, then polled at tick 3
  pc1->failChanges = 100;
  pc1->changes.push_back({Record("Temper_V", kTypeNumeric, 30)});
  Ticks(4);  // its own phase comes at tick 6; once failing it is polled every tick
  EXPECT_EQ(sv_->Table()[0]->failures, 2);
  EXPECT_FLOAT_EQ(Value("CH01.Temper_V"), 21.5f);
  EXPECT_EQ(State("CH01.Temper_V"), kValid);
  int mirror = SearchV("CH01.Temper_V");
  pc1->up = false;
  Ticks(1);
  EXPECT_LT(SearchV("CH01.Temper_V"), 0);
  EXPECT_EQ(sv_->Map()[mirror], -1);
  EXPECT_EQ(State("CH01.Command"), kInError);
  EXPECT_FALSE(sv_->Connected(0));
  EXPECT_EQ(sv_->Table().Count(), 1);  // a static equipment keeps its slot
  // Back on: the next scan reconnects it with the same prefix and command variable.
  pc1->up = true;
  pc1->failChanges = 0;
  sv_->ScanNetwork();
  Ticks(1);
  EXPECT_EQ(State("CH01.Command"), kValid);
  EXPECT_FLOAT_EQ(Value("CH01.Temper_V"), 21.5f);
}

TEST_F(StaticTest, FailedPollsRecoverWhenTheReopenedPipeAnswers) {
  auto pc1 = net_.Add("CH01");
  pc1->list = EquipmentList();
  Make("[General]\nModeDyn=0\n[VarCommon]\nvar1=Temper_V\n[Equip1]\npc=CH01\n");
  sv_->ScanNetwork();
  Ticks(3);
  pc1->failChanges = 3;
  Ticks(5);
  EXPECT_EQ(sv_->Table()[0]->failures, 0);
  EXPECT_TRUE(sv_->Connected(0));
  EXPECT_GE(SearchV("CH01.Temper_V"), 0);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(StaticTest, WhyAnEquipmentCannotBeOpenedIsJournaledOncePerChangeOfCause) {
  auto pc1 = net_.Add("CH01");
  pc1->list = EquipmentList();
  pc1->up = false;
  pc1->refusal = plat::PipeError::LogonFailure;
  Make(kStatic2);
  sv_->ScanNetwork();
  sv_->ScanNetwork();
  pc1->refusal = plat::PipeError::TrustFailure;
  sv_->ScanNetwork();
  sv_->ScanNetwork();
  pc1->up = true;
  sv_->ScanNetwork();
  ASSERT_TRUE(sv_->Connected(0));
  pc1->up = false;
  pc1->refusal = plat::PipeError::LogonFailure;
  sv_->DisconnectEquipment(0);
  sv_->ScanNetwork();
  sv_->ScanNetwork();
  std::string journal = plat::testing::ReadBytes(instance_.Folder() + "/journal.txt");
  auto cause = [](plat::PipeError e) { return "cannot connect: " + plat::PipeErrorText(e); };
  EXPECT_EQ(Count(journal, "CH01: " + cause(plat::PipeError::LogonFailure)), 2u) << journal;
  EXPECT_EQ(Count(journal, "CH01: " + cause(plat::PipeError::TrustFailure)), 1u) << journal;
  EXPECT_EQ(Count(journal, "CH01: connected again"), 1u) << journal;
  EXPECT_EQ(Count(journal, "CH02: " + cause(plat::PipeError::BadNetPath)), 1u) << journal;
}

TEST_F(StaticTest, TypeMismatchWithAnExistingLocalVariableLeavesTheNameWithoutMirror) {
  auto pc1 = net_.Add("CH01");
  pc1->list = {Record("Temper_V", kTypeNumeric, 3)};
  Make("[General]\nModeDyn=0\n[VarCommon]\nvar1=Temper_V\n[Equip1]\npc=CH01\n");
  int local = CreateV("CH01.Temper_V", kTypeText, false);
  ASSERT_GE(local, 0);
  sv_->ScanNetwork();
  Ticks(1);
  EXPECT_TRUE(sv_->Table()[0]->listed);
  EXPECT_EQ(sv_->Table()[0]->mirrors[0], -1);
  EXPECT_EQ(sv_->Map()[local], -1);
}

TEST_F(StaticTest, WarningTextsAreSignedWithTheComputerOnceAndOwnMessagesStayAsTheyAre) {
  auto pc1 = net_.Add("PC12");
  pc1->list = EquipmentList();
  int local = CreateV("WarningMsg", kTypeText, false);
  Make("[General]\nModeDyn=0\n[Equip1]\npc=PC12\n");
  uint32_t me = plat::GetCurrentThreadId();
  ASSERT_TRUE(SetVNotify(local, true, &me));
  sv_->ScanNetwork();
  Ticks(3);
  Pump();
  pc1->changes.push_back({Record("WarningMsg", kTypeText, 0, "Adoor open")});
  pc1->changes.push_back({Record("WarningMsg", kTypeText, 0, "Adoor open")});
  pc1->changes.push_back({Record("WarningMsg", kTypeText, 0, "=SUPER%hello\xA7" "12")});
  Ticks(3);
  EXPECT_EQ(Text("WarningMsg"), "A[PC12]door open");
  Ticks(3);
  plat::Msg m;
  int writes = 0;
  while (plat::PeekMessage(&m, true)) writes += m.wParam == uint64_t(local);
  EXPECT_EQ(writes, 1);
  Ticks(3);
  EXPECT_EQ(Text("WarningMsg"), "=SUPER%hello\xA7" "12");
}

TEST_F(StaticTest, LocalWriteOfAMirrorIsSentWithoutThePrefixAndNeverComesBack) {
  auto pc1 = net_.Add("CH01");
  auto pc2 = net_.Add("CH02");
  pc2->list = EquipmentList();
  Make(kStatic2);
  sv_->ScanNetwork();
  Ticks(1);
  Pump();
  float v = 55.5f;
  ASSERT_TRUE(SetV(SearchV("CH02.SetPoint"), &v, true, 0, 0));
  Pump();
  ASSERT_EQ(pc2->sets.size(), 1u);
  EXPECT_EQ(pc2->sets[0], "V_SetPoint=55.5,1,0,0");
  EXPECT_TRUE(pc1->sets.empty());
}

TEST_F(StaticTest, RemovedVariableClosesItsMirrorAndARenamedOneMovesToItsNewName) {
  auto pc1 = net_.Add("CH01");
  pc1->list = EquipmentList();
  Make(kStatic2);
  sv_->ScanNetwork();
  Ticks(3);
  VarRecord removed = Record("Temper_V", kTypeNumeric, 0);
  removed.transportFlags = gateway::kFlagRemoved;
  VarRecord renamed = Record("Programme en cours", kTypeText, 0, "CYCLE1");
  std::strcpy(renamed.formerName, "SetPoint");
  renamed.transportFlags = gateway::kFlagRenamed;
  pc1->changes.push_back({removed, renamed});
  Ticks(3);
  EXPECT_LT(SearchV("CH01.Temper_V"), 0);
  EXPECT_LT(SearchV("CH01.SetPoint"), 0);
  EXPECT_EQ(Text("CH01.Programme en cours"), "CYCLE1");
}

TEST_F(DynamicTest, GroupComputersGetNumberedSlotsButNeverTheOwnComputer) {
  auto pc1 = net_.Add("CH01");
  auto pc2 = net_.Add("CH02");
  net_.Add("SUPER");
  net_.Add("PC9");
  pc2->list = EquipmentList();
  Make(std::string(kDynamic) + "[Groupes]\nNameGroup1=LABO\nNameProvider1=Microsoft Windows Network\n");
  sv_->ScanNetwork();
  EXPECT_EQ(net_.opened, (std::vector<std::string>{"CH01", "CH02"}));
  EXPECT_EQ(sv_->Table()[1]->prefix, "0002.");
  Ticks(1);
  EXPECT_FLOAT_EQ(Value("0002.Temper_V"), 21.5f);
  EXPECT_GE(SearchV("0002.Command"), 0);
  EXPECT_EQ(State("0002.Command"), kValid);
  // Known computers (in any case) are not connected twice.
  sv_->Table()[0]->computer = "ch01";
  sv_->ScanNetwork();
  EXPECT_EQ(net_.opened.size(), 2u);
}

TEST_F(DynamicTest, WithoutGroupsTheRootListsEveryGroup) {
  net_.Add("CH01");
  net_.Add("PC9");
  Make(kDynamic);
  sv_->ScanNetwork();
  EXPECT_EQ(net_.opened, (std::vector<std::string>{"CH01", "CH02", "PC9"}));
  EXPECT_EQ(sv_->Table()[1]->computer, "PC9");
  EXPECT_FLOAT_EQ(Value("NetworkScan"), 0);
}

TEST_F(DynamicTest, NamesThatAreNotComputerNamesAreNeverConnected) {
  Make("[Network]\nLABO=..\\x, -rf, PC\"1, CH01\n");
  net_.Add("CH01");
  sv_->ScanNetwork();
  EXPECT_EQ(net_.opened, std::vector<std::string>{"CH01"});
}

TEST_F(DynamicTest, DroppedEquipmentLosesItsSlotAndComesBackInTheFirstFreeOne) {
  auto pc1 = net_.Add("CH01");
  auto pc2 = net_.Add("CH02");
  Make(kDynamic);
  sv_->ScanNetwork();
  Ticks(1);
  pc1->up = false;
  for (int i = 0; i < 6; ++i) Ticks(1);
  EXPECT_EQ(sv_->Table()[0], nullptr);
  EXPECT_LT(SearchV("0001.Command"), 0);
  pc1->up = true;
  sv_->ScanNetwork();
  ASSERT_NE(sv_->Table()[0], nullptr);
  EXPECT_EQ(sv_->Table()[0]->computer, "CH01");
}

TEST_F(DynamicTest, FullTableRefusesFurtherComputers) {
  std::string list = "[Network]\nLABO=";
  for (int i = 0; i < 130; ++i) {
    list += "PC" + std::to_string(i) + ",";
    net_.Add("PC" + std::to_string(i));
  }
  Make(list);
  sv_->ScanNetwork();
  EXPECT_EQ(sv_->Table().Count(), 128);
  EXPECT_EQ(sv_->Table().Find("PC129"), -1);
}

}  // namespace
}  // namespace supervisor::testing
