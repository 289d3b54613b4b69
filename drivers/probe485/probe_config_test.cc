#include "drivers/probe485/probe_config.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/test_temp_dir.h"

namespace probe485 {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
    lines.push_back(text.substr(start, lf - start));
  EXPECT_EQ(start, text.size()) << "the last line ends with LF";
  return lines;
}

TEST(ProbeConfig, AMissingFileIsWrittenWithTheDefaultTextAndReadBack) {
  plat::testing::TempDir dir;
  std::string path = dir / kConfigFileName;
  ASSERT_TRUE(EnsureConfigFile(path));
  std::string bytes = plat::testing::ReadBytes(path);
  EXPECT_EQ(bytes, DefaultFileText());
  auto lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_EQ(lines[0], "[CONFIG]");
  EXPECT_EQ(lines[1], "Mode = COM1: baud=19200 parity=n data=8 stop=1");
  EXPECT_EQ(lines[2].substr(0, 18), "Max_Erreurs = 3\t\t/");
  EXPECT_NE(lines[2].find("cons\xE9" "cutives"), std::string::npos);  // cp1252, one byte
  EXPECT_NE(lines[5].find("Idle_Time = 50\t   // d\xE9" "lai"), std::string::npos);
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9], "[DATA]");
  EXPECT_EQ(lines[12], "L0=0,T0,H0");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\xE9'), 12);

  ProbeConfig c = ReadConfig(path);
  EXPECT_EQ(c.bus.mode, "COM1: baud=19200 parity=n data=8 stop=1");
  EXPECT_EQ(c.bus.maxErreurs, 3);  // not the [défaut:2] of the comment
  EXPECT_EQ(c.bus.baseAcqTime, 3);
  EXPECT_EQ(c.bus.retryTime, 30);
  EXPECT_EQ(c.bus.idleTime, 50);
  EXPECT_EQ(c.bus.readIntervalTimeout, 50);
  EXPECT_EQ(c.bus.readTotalTimeoutConstant, 400);
  ASSERT_EQ(c.probes.size(), 1u);
  EXPECT_EQ(c.probes[0].address, 0);
  EXPECT_EQ(c.probes[0].temperatureName, "T0");
  EXPECT_EQ(c.probes[0].humidityName, "H0");
}

TEST(ProbeConfig, AnExistingFileIsLeftAsItIs) {
  plat::testing::TempDir dir;
  std::string path = dir.Write(kConfigFileName, "[Data]\r\nL0=3,A,B\r\n");
  ASSERT_TRUE(EnsureConfigFile(path));
  EXPECT_EQ(plat::testing::ReadBytes(path), "[Data]\r\nL0=3,A,B\r\n");
}

TEST(ProbeConfig, AbsentKeysTakeTheDefaultsAndSectionsMatchWithoutCase) {
  plat::testing::TempDir dir;
  ProbeConfig c = ReadConfig(dir.Write(kConfigFileName, "[config]\nIdle_Time = 7 // short\n[data]\nL0=1,a,b\n"));
  EXPECT_EQ(c.bus.mode, "COM2:19200,N,8,1");
  EXPECT_EQ(c.bus.maxErreurs, 3);
  EXPECT_EQ(c.bus.baseAcqTime, 3);
  EXPECT_EQ(c.bus.retryTime, 30);
  EXPECT_EQ(c.bus.idleTime, 7);
  EXPECT_EQ(c.bus.readIntervalTimeout, 50);
  EXPECT_EQ(c.bus.readTotalTimeoutConstant, 400);
  EXPECT_EQ(c.probes.size(), 1u);
}

TEST(ProbeConfig, ALongModeIsCutTo79Characters) {
  plat::testing::TempDir dir;
  std::string mode = "COM3:" + std::string(100, '9');
  ProbeConfig c = ReadConfig(dir.Write(kConfigFileName, "[Config]\nMode=" + mode + "\n"));
  EXPECT_EQ(c.bus.mode, mode.substr(0, 79));
}

struct DataCase {
  const char* name;
  const char* data;  // the [Data] section's lines
  std::vector<std::tuple<int, std::string, std::string>> probes;
};

class DataLines : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataLines, GiveTheProbesInKeyOrder) {
  plat::testing::TempDir dir;
  ProbeConfig c = ReadConfig(dir.Write(kConfigFileName, std::string("[DATA]\n") + GetParam().data));
  std::vector<std::tuple<int, std::string, std::string>> got;
  for (const auto& p : c.probes) got.emplace_back(p.address, p.temperatureName, p.humidityName);
  EXPECT_EQ(got, GetParam().probes);
}

std::string Keys(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "L" + std::to_string(i) + "=" + std::to_string(i) + ",T" + std::to_string(i) + ",\n";
  return s;
}


INSTANTIATE_TEST_SUITE_P(
    Cases, DataLines,
    ::testing::Values(
        DataCase{"EmptyNameMakesNoVariable", "L0=0,T0,H0\nL1=5,,Hum\n", {{0, "T0", "H0"}, {5, "", "Hum"}}},
        DataCase{"OneCommaLineSkipped", "L0=0,T0,H0\nL1=5,,Hum\nL2=7,Tonly\nL3=8,T8,H8\n",
                 {{0, "T0", "H0"}, {5, "", "Hum"}, {8, "T8", "H8"}}},
        DataCase{"AGapEndsTheList", "L0=0,T0,H0\nL1=5,,Hum\nL3=8,T8,H8\n", {{0, "T0", "H0"}, {5, "", "Hum"}}},
        DataCase{"AnEmptyValueEndsTheList", "L0=0,T0,H0\nL1=\nL2=8,T8,H8\n", {{0, "T0", "H0"}}},
        DataCase{"KeysWithoutCase", "l0=4,a,b\n", {{4, "a", "b"}}},
        DataCase{"NamesAsWrittenBlanksKept", "L0 = 12 , Temp A , Hum B\n", {{12, " Temp A ", " Hum B"}}},
        DataCase{"AddressIsTheLeadingNumber", "L0=7x,a,b\nL1=,c,d\nL2=-3,e,f\n", {{7, "a", "b"}, {0, "c", "d"}, {-3, "e", "f"}}},
        DataCase{"ThirdCommaBelongsToTheHumidityName", "L0=1,a,b,c\n", {{1, "a", "b,c"}}},
        DataCase{"NamesCutTo29", "L0=1,ABCDEFGHIJKLMNOPQRSTUVWXYZ1234,h\n", {{1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123", "h"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ProbeConfig, AtMost32ProbesAreRead) {
  plat::testing::TempDir dir;
  ProbeConfig c = ReadConfig(dir.Write(kConfigFileName, "[Data]\n" + Keys(33)));
  ASSERT_EQ(c.probes.size(), 32u);
  EXPECT_EQ(c.probes.back().address, 31);
}

TEST(ProbeConfig, ADataValueIsReadInto100Bytes) {
  // The humidity name lies beyond the 99 characters read: the line has one comma left.
  plat::testing::TempDir dir;
  std::string value = "1," + std::string(100, 'x') + ",h";
  ProbeConfig c = ReadConfig(dir.Write(kConfigFileName, "[Data]\nL0=" + value + "\nL1=2,a,b\n"));
  ASSERT_EQ(c.probes.size(), 1u);
  EXPECT_EQ(c.probes[0].address, 2);
}

}  // namespace
}  // namespace probe485
