// Pure pieces: ramp arithmetic, the settings file, chanctl's output forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "chanmgr/chanctl_format.h"
#include "chanmgr/manager.h"
#include "chanmgr/ramps.h"
#include "chanmgr/settings.h"

namespace chanmgr {
namespace {

float ValueOf(const VarRecord& v) {
  float f;
  std::memcpy(&f, v.value, sizeof f);
  return f;
}

TEST(Ramp, StraightLineToTheTargetThenStops) {
  VarRecord v{};
  StartRamp(v, 20, 80, 60, true, 1000000);
  EXPECT_EQ(ValueOf(v), 20.0f);
  EXPECT_FLOAT_EQ(RampSlopePerMinute(v), 60.0f);
  EXPECT_EQ(RampRemainingMs(v, 1000000 + 15000), 45000u);
  EXPECT_TRUE(AdvanceRamp(v, 1000000 + 30000));
  EXPECT_FLOAT_EQ(ValueOf(v), 50.0f);
  EXPECT_TRUE(Ramping(v));
  EXPECT_TRUE(AdvanceRamp(v, 1000000 + 61000));
  EXPECT_EQ(ValueOf(v), 80.0f);
  EXPECT_FALSE(Ramping(v));
  EXPECT_FALSE(AdvanceRamp(v, 1000000 + 62000));
  EXPECT_EQ(RampSlopePerMinute(v), 0.0f);
}

TEST(Ramp, ClockBeforeTheStartAndHugeDurationsStayInBounds) {
  VarRecord v{};
  StartRamp(v, 5, -5, 10, false, 50000);
  EXPECT_EQ(RampValue(v, 40000), 5.0f) << "wall clock stepped back";
  EXPECT_EQ(RampRemainingMs(v, 40000), 10000u);
  EXPECT_FLOAT_EQ(RampSlopePerMinute(v), -60.0f);
  StartRamp(v, 0, 1, std::numeric_limits<int32_t>::max(), false, 0);
  EXPECT_GT(v.rampDurationMs, 4000000000u) << "cut to what 32 bits of ms hold";
}

class SettingsFile : public ::testing::Test {
 protected:
  std::string path_ = "/tmp/chanmgr_settings_" + std::to_string(getpid()) + ".ini";
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  void TearDown() override { unlink(path_.c_str()); }
  Settings Read() {
    Settings s;
    std::string error;
    EXPECT_TRUE(ReadSettings(path_, true, &s, &error)) << error;
    return s;
  }
};

TEST_F(SettingsFile, AbsentFileGivesTheDefaultsUnlessItWasNamed) {
  Settings s;
  std::string error;
  ASSERT_TRUE(ReadSettings(path_, false, &s, &error));
  EXPECT_EQ(s.maxVar, 16384);
  EXPECT_EQ(s.period500, 500u);
  EXPECT_EQ(s.period501, 500u);
  EXPECT_EQ(s.period100, 100u);
  EXPECT_EQ(s.language, "FR");
  EXPECT_EQ(s.lcid, 1036);
  EXPECT_EQ(s.appName, "Quorrel");
  EXPECT_EQ(s.session, 1);
  for (const std::string& p : s.paths) EXPECT_EQ(p.back(), '/');
  EXPECT_NE(s.paths[3].find("/Drivers/"), std::string::npos);
  EXPECT_FALSE(ReadSettings(path_, true, &s, &error));
  EXPECT_EQ(error, path_ + ": no such file");
}

TEST_F(SettingsFile, KeysAreRead) {
  Write(
      "[table]\nmaxvar=16\n[Events]\nPeriod500=250 ; fast\nPeriod501=1\n"
      "[Paths]\nPath7=/opt/q\\drivers\nPath3=prog\n"
      "[General]\nLanguage=EN\nLCID=1033\nAppName=\"Labo 3\"\nSession=7\n"
      "[Journal]\nFile=/tmp/j.txt\nMaxKB=64\n");
  Settings s = Read();
  EXPECT_EQ(s.maxVar, 16);
  EXPECT_EQ(s.period500, 250u) << "a comment after the number";
  EXPECT_EQ(s.period501, 1u);
  EXPECT_EQ(s.paths[3], "/opt/q/drivers/");
  EXPECT_EQ(s.paths[2].substr(s.paths[2].size() - 6), "/prog/") << "below the installation";
  EXPECT_EQ(s.language, "EN");
  EXPECT_EQ(s.lcid, 1033);
  EXPECT_EQ(s.appName, "Labo 3");
  EXPECT_EQ(s.session, 7);
  EXPECT_EQ(s.journal, "/tmp/j.txt");
  EXPECT_EQ(s.journalMaxKB, 64);
  // Every process writes the journal from its own working folder: a relative file is made
  // absolute below the installation, as the folders are.
  Write("[Journal]\nFile=Journal\\lab.journal\n");
  s = Read();
  EXPECT_EQ(s.journal, s.paths[0].substr(0, s.paths[0].size() - 9) + "Journal/lab.journal");
}

// A typo must not start a manager on settings nobody asked for: the error names file, key and
// value.
TEST_F(SettingsFile, ValuesOutOfRangeOrNotWholeNumbersAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"[Table]\nMaxVar=abc\n", "[Table] MaxVar=abc is not a whole number from 16 to 1048576"},
      {"[Table]\nMaxVar=1e9\n", "[Table] MaxVar=1e9 is not"},
      {"[Table]\nMaxVar=3\n", "[Table] MaxVar=3 is not"},
      {"[Table]\nMaxVar=99999999999999999999\n", "MaxVar=99999999999999999999 is not"},
      {"[Events]\nPeriod500=0\n", "[Events] Period500=0 is not a whole number from 1 to 3600000"},
      {"[Events]\nPeriod100=-5\n", "Period100=-5 is not"},
      {"[Table]\nSweepPeriod=2s\n", "SweepPeriod=2s is not"},
      {"[Journal]\nMaxKB=0\n", "MaxKB=0 is not"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    Write(text);
    Settings s;
    std::string error;
    EXPECT_FALSE(ReadSettings(path_, false, &s, &error));
    EXPECT_EQ(error.rfind(path_ + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST_F(SettingsFile, AFolderOrABinaryFileIsNoSettingsFile) {
  Settings s;
  std::string error;
  EXPECT_FALSE(ReadSettings("/tmp", true, &s, &error));
  EXPECT_EQ(error, "/tmp: not a regular file");
  Write(std::string("[Table]\0MaxVar=32\n", 18));
  EXPECT_FALSE(ReadSettings(path_, true, &s, &error));
  EXPECT_EQ(error, path_ + ": not a text (ini) file");
}

TEST_F(SettingsFile, JournalIsRotatedBeyondItsSize) {
  Write(std::string(1500, 'x'));
  RotateJournal(path_, 2);
  EXPECT_EQ(access((path_ + ".1").c_str(), F_OK), -1) << "1500 bytes are within 2 KB";
  RotateJournal(path_, 1);
  EXPECT_EQ(access(path_.c_str(), F_OK), -1);
  EXPECT_EQ(access((path_ + ".1").c_str(), F_OK), 0);
  unlink((path_ + ".1").c_str());
}

TEST(ChanctlFormat, LinesAndJson) {
  char num[180] = {};
  float f = 21.5f;
  std::memcpy(num, &f, 4);
  EXPECT_EQ(GetLine("Temper_V", kTypeNumeric, num, kValid), "Temper_V = 21.5");
  EXPECT_EQ(GetLine("Temper_V", kTypeNumeric, num, kInError), "Temper_V = 21.5 [error]");
  EXPECT_EQ(GetLine("D\xE9"
                    "faut",
                    kTypeText, "Porte ouverte", kValid),
            "Défaut = Porte ouverte");
  EXPECT_EQ(JsonLine("T", kTypeOnOff, num, kValid),
            "{\"name\":\"T\",\"type\":\"onoff\",\"value\":21.5,\"state\":1}");
  EXPECT_EQ(JsonString("a\"b\\c\n\xE9"), "\"a\\\"b\\\\c\\u000a\xC3\xA9\"");
  f = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(num, &f, 4);
  EXPECT_NE(JsonLine("T", kTypeNumeric, num, kValid).find("\"value\":null"), std::string::npos);
  EXPECT_EQ(ParseNumber("12.5"), 12.5f);
  EXPECT_EQ(ParseNumber("-3e2"), -300.0f);
  EXPECT_FALSE(ParseNumber("12abc"));
  EXPECT_FALSE(ParseNumber(""));
  for (const char* refused : {"nan", "inf", "0x10", "1e39"}) EXPECT_FALSE(ParseNumber(refused)) << refused;
  f = 123456789.0f;
  std::memcpy(num, &f, 4);
  EXPECT_EQ(GetLine("Big", kTypeNumeric, num, kValid), "Big = 123456792") << "reads back exactly";
  EXPECT_EQ(JsonLine("Big", kTypeNumeric, num, kValid),
            "{\"name\":\"Big\",\"type\":\"num\",\"value\":123456792,\"state\":1}");
  EXPECT_EQ(GetLine("Msg", kTypeText, "one\ntwo\tthree\x01", kValid), "Msg = one\\ntwo\\tthree\\x01");
  EXPECT_EQ(TypeFromName("text"), kTypeText);
  EXPECT_EQ(TypeFromName("float"), 0);
  EXPECT_EQ(TypeName(7), "7");
}

}  // namespace
}  // namespace chanmgr
