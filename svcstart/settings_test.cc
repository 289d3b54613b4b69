#include "svcstart/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/profile.h"
#include "platform/testing/temp_dir.h"

namespace svcstart {
namespace {

using plat::testing::ReadBytes;
using plat::testing::TempDir;

struct StartSettingsTest : ::testing::Test {
  TempDir dir;
  std::string Dir() const { return dir.path() + "/"; }
  std::string Ini() const { return dir / kSettingsFile; }
};

TEST_F(StartSettingsTest, OneShotFileIsUsedOnceAndRecorded) {
  dir.Write(kSettingsFile, "[Login]\r\nUser=lab\r\nPass=Secr3t\r\n");
  dir.Write(kOneShotFile, "trendview /demo\r\n");
  StartSettings s = ReadStartSettings(Dir());
  EXPECT_EQ(s.app, "trendview /demo");
  EXPECT_EQ(s.user, "lab");
  EXPECT_FALSE(std::filesystem::exists(dir / kOneShotFile));
  EXPECT_EQ(plat::GetProfileString(Ini(), "Run", "App", ""), "trendview /demo");
  EXPECT_EQ(ReadBytes(Ini()), "[Login]\r\nUser=lab\r\nPass=Secr3t\r\n[Run]\r\nApp=trendview /demo\r\n")
      << "the password line stays as the user wrote it and nothing else names it";
  EXPECT_EQ(ReadStartSettings(Dir()).app, "trendview /demo") << "the next run reads it back";
}

TEST_F(StartSettingsTest, OnlyTheFirstLineOfTheOneShotFileWithoutBlanksAround) {
  dir.Write(kOneShotFile, " \tdashpan /w \r\nsecond line\n");
  EXPECT_EQ(ReadStartSettings(Dir()).app, "dashpan /w");
}

TEST_F(StartSettingsTest, WithoutEitherTheDashboardBesideTheProgram) {
  StartSettings s = ReadStartSettings(Dir());
  EXPECT_EQ(s.app, Dir() + "Dashpan.exe");
  EXPECT_EQ(s.user, "");
  EXPECT_EQ(s.appName, "Quorrel 2");
  EXPECT_EQ(plat::GetProfileString(Ini(), "Run", "App", ""), Dir() + "Dashpan.exe");
  EXPECT_EQ(plat::GetProfileString(Ini(), "Login", "Pass", "none"), "none");
}

TEST_F(StartSettingsTest, AGivenAppIsKeptAndTheFilesAreLeftAlone) {
  dir.Write(kSettingsFile, "[Run]\nApp=dashpan /w\n");
  dir.Write(kOneShotFile, "other\n");
  EXPECT_EQ(ReadStartSettings(Dir()).app, "dashpan /w");
  EXPECT_TRUE(std::filesystem::exists(dir / kOneShotFile));
  EXPECT_EQ(ReadBytes(Ini()), "[Run]\nApp=dashpan /w\n");
}

TEST_F(StartSettingsTest, LengthsAreCut) {
  std::filesystem::create_directories(dir / "Data/Dashpan");
  dir.Write("Data/Dashpan/Dashpan.ini", "[data]\r\nAppName=" + std::string(60, 'N') + "\r\n");
  dir.Write(kSettingsFile, "[Login]\r\nUser=" + std::string(50, 'u') + "\r\n");
  dir.Write(kOneShotFile, std::string(300, 'a'));
  StartSettings s = ReadStartSettings(Dir());
  EXPECT_EQ(s.app, std::string(259, 'a'));
  EXPECT_EQ(s.user, std::string(39, 'u'));
  EXPECT_EQ(s.appName, std::string(49, 'N'));
}

TEST_F(StartSettingsTest, AppNameFromTheDashboardSettings) {
  std::filesystem::create_directories(dir / "Data/Dashpan");
  dir.Write("Data/Dashpan/Dashpan.ini", "[DATA]\r\nappname=Chambre 12\r\n");
  EXPECT_EQ(ReadStartSettings(Dir()).appName, "Chambre 12");
}

}  // namespace
}  // namespace svcstart
