#include "supervisor/share_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "supervisor/browse.h"
#include "supervisor/test_fakes.h"

namespace supervisor {
namespace {

TEST(ComputerName, OnlyPlainNamesPass) {
  for (const char* ok : {"PC12", "lab-pc_3", "pc.site.local", "A"}) EXPECT_TRUE(ValidComputerName(ok)) << ok;
  for (const std::string& bad : std::vector<std::string>{"", "..", ".hidden", "-rf", "PC 12", "PC\"1", "a\\b",
                                                         "a/b", "pc;rm", "$(x)", std::string(64, 'a')})
    EXPECT_FALSE(ValidComputerName(bad)) << bad;
}

TEST(ShareMap, RootAndExplicitSharesGiveLocalPaths) {
  plat::testing::TempDir dir;
  std::string ini = dir.Write("s.ini", "[Shares]\nRoot=/mnt/q\nPC12\\E=/data/pc12e\n");
  ShareMap m;
  m.Load(ini);
  EXPECT_EQ(m.ToLocal("\\\\PC12\\D\\Quorrel3\\data\\prog"), "/mnt/q/PC12/D/Quorrel3/data/prog");
  EXPECT_EQ(m.ToLocal("\\\\pc12\\e\\x"), "/data/pc12e/x");
  EXPECT_EQ(m.ToLocal("\\\\..\\D\\x"), "\\\\..\\D\\x");
  EXPECT_EQ(m.ToLocal("\\\\PC12\\..\\x"), "\\\\PC12\\..\\x");
  EXPECT_EQ(m.ToLocal("/local/path"), "/local/path");
}

TEST(ShareMap, SharesOfAComputerAreItsFolders) {
  plat::testing::TempDir dir;
  std::filesystem::create_directories(dir / "PC1/D");
  std::filesystem::create_directories(dir / "PC1/C");
  ShareMap m;
  m.SetRoot(dir.path());
  auto shares = m.Shares("PC1");
  std::sort(shares.begin(), shares.end());
  EXPECT_EQ(shares, (std::vector<std::string>{"C", "D"}));
}

TEST(Browse, ConfiguredGroupsListTheirComputersAndNestedGroups) {
  plat::testing::TempDir dir;
  std::string ini = dir.Write("s.ini", "[Network]\nSITE=LABO PC0\nLABO=PC1,\\\\PC2\n");
  Browser b;
  b.Add(ConfiguredProvider(ini));
  auto root = b.Enumerate(nullptr);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root[0].remoteName, "SITE");
  auto site = b.Enumerate(&root[0]);
  ASSERT_EQ(site.size(), 2u);
  EXPECT_EQ(site[0].remoteName, "LABO");
  EXPECT_EQ(site[1].remoteName, "\\\\PC0");
  NetResource other{"LABO", "DNS-SD", true};
  EXPECT_TRUE(b.Enumerate(&other).empty());
}

using LocateTest = testing::SupervisorFixture;

TEST_F(LocateTest, SessionMarkerOrDashboardGivesTheInstallationDirectory) {
  Make("[General]\nModeDyn=0\n[Equip1]\npc=PC1\n");
  std::string shares = dir_.path() + "/shares/PC1";
  std::filesystem::create_directories(shares + "/E/Data/deep");
  std::filesystem::create_directories(shares + "/E/apps/Quorrel4");
  std::ofstream(shares + "/E/Data/deep/session.3") << "";
  std::ofstream(shares + "/E/apps/Quorrel4/session.3") << "";
  uint64_t serial = sv_->Table()[0]->serial;
  sv_->LocateEquipmentDir("PC1", 3, 0, serial);
  EXPECT_EQ(sv_->Table()[0]->directory, "\\\\PC1\\E\\apps\\Quorrel4");
  std::filesystem::create_directories(shares + "/D/Qrl");
  std::ofstream(shares + "/D/Qrl/Dashpan.exe") << "";
  sv_->LocateEquipmentDir("PC1", -1, 0, serial);
  EXPECT_EQ(sv_->Table()[0]->directory, "\\\\PC1\\D\\Qrl");
  // A slot that now holds another equipment is left alone.
  sv_->LocateEquipmentDir("PC1", 3, 0, serial + 1);
  EXPECT_EQ(sv_->Table()[0]->directory, "\\\\PC1\\D\\Qrl");
}

}  // namespace
}  // namespace supervisor
