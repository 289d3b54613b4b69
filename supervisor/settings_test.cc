#include "supervisor/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/temp_dir.h"

namespace supervisor {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  Settings Load(const std::string& ini) {
    std::string path = dir_.path() + "/Raredurodav_Setup.ini";
    std::ofstream(path) << ini;
    return LoadSettingsFile(path);
  }
  plat::testing::TempDir dir_;
};

TEST_F(SettingsTest, MissingFileGivesDynamicModeWithoutGroupsOrNames) {
  Settings s = LoadSettingsFile(dir_.path() + "/none.ini");
  EXPECT_TRUE(s.dynamic);
  EXPECT_TRUE(s.highQual && s.netOptimize && s.localSystem);
  EXPECT_TRUE(s.groups.empty());
  EXPECT_TRUE(s.common.empty());
}

TEST_F(SettingsTest, EquipmentSectionsWithAndWithoutLeadingZerosUntilTheFirstGap) {
  Settings s = Load("[General]\nModeDyn=0\n[Equip1]\npc=PC1\n[Equip0002]\npc=PC2\n[Equip3]\npc=PC3\n");
  ASSERT_EQ(s.equipment.size(), 3u);
  EXPECT_EQ(s.equipment[1].pc, "PC2");
  EXPECT_EQ(s.equipment[2].pc, "PC3");
  s = Load("[General]\nModeDyn=0\n[Equip1]\npc=PC1\n[Equip3]\npc=PC3\n");
  ASSERT_EQ(s.equipment.size(), 1u);
}

TEST_F(SettingsTest, PrefixesFromTheKeyOrTheComputerName) {
  EXPECT_EQ(StaticPrefix("", "CHAMBER7"), "CHAM.");
  EXPECT_EQ(CommandName(StaticPrefix("", "CHAMBER7")), "CHAM.Command");
  EXPECT_EQ(StaticPrefix("AB", "CHAMBER7"), "AB");
  EXPECT_EQ(StaticPrefix("ABCDEF", "X"), "ABCD.");
  EXPECT_EQ(DynamicPrefix(0), "0001.");
  EXPECT_EQ(DynamicPrefix(127), "0128.");
  Settings s = Load("[General]\nModeDyn=0\n[Equip1]\npc=CHAMBER7\n[Equip2]\npc=PC2\nprefix=AB\n");
  EXPECT_EQ(s.equipment[0].prefix, "CHAM.");
  EXPECT_EQ(s.equipment[1].prefix, "AB");
}

TEST_F(SettingsTest, CommonNameListedOnceWhateverItsCaseAndFixedNamesLast) {
  Settings s = Load(
      "[General]\nModeDyn=0\n[VarCommon]\nvar1=Temper_V\nvar2=Humid_V\n"
      "[Equip1]\npc=PC1\nvar1=TEMPER_V\nvar2=Door\n");
  EXPECT_EQ(s.equipment[0].names,
            (std::vector<std::string>{"TEMPER_V", "Door", "Humid_V", "WarningMsg", "_Connexions_"}));
}

TEST_F(SettingsTest, NinetyFiveNamesGiveTheFirstNinetyFourAndTheTwoFixedOnes) {
  std::string ini = "[General]\nModeDyn=0\n[Equip1]\npc=PC1\n";
  for (int i = 1; i <= 95; ++i) ini += "var" + std::to_string(i) + "=N" + std::to_string(i) + "\n";
  Settings s = Load(ini);
  const auto& n = s.equipment[0].names;
  ASSERT_EQ(n.size(), 96u);
  EXPECT_EQ(n[93], "N94");
  EXPECT_EQ(n[94], "WarningMsg");
  EXPECT_EQ(n[95], "_Connexions_");
}

TEST_F(SettingsTest, DynamicModeReadsGroupsAndCommonNamesOnly) {
  Settings s = Load(
      "[Groupes]\nNameGroup1=LABO\nNameProvider1=Microsoft Windows Network\n"
      "NameGroup3=SKIPPED\n[VarCommon]\nvar1=Temper_V\n[Equip1]\npc=PC1\n");
  EXPECT_TRUE(s.dynamic);
  ASSERT_EQ(s.groups.size(), 1u);
  EXPECT_EQ(s.groups[0].provider, "Microsoft Windows Network");
  EXPECT_EQ(s.common, std::vector<std::string>{"Temper_V"});
  EXPECT_TRUE(s.equipment.empty());
}

}  // namespace
}  // namespace supervisor
