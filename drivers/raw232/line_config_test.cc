#include "drivers/raw232/line_config.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/test_temp_dir.h"

namespace raw232 {
namespace {

TEST(LineConfigTest, ModeKind) {
  EXPECT_TRUE(IsTcpMode("192.0.2.10:4001"));
  EXPECT_FALSE(IsTcpMode("COM1:9600,N,8,1"));
  EXPECT_FALSE(IsTcpMode(""));
  EXPECT_FALSE(IsTcpMode("0.0.0.0:4001"));  // its number is 0
}

TEST(LineConfigTest, FileNames) {
  EXPECT_EQ(ConfigFilePath("/d/", 0), "/d/QR_raw232.inf");
  EXPECT_EQ(ConfigFilePath("/d/", 2), "/d/QR_raw232_2.inf");
}

struct DerivationCase {
  const char* file;
  int32_t tt, nc;
  bool crlf;
};

TEST(LineConfigTest, CrLfFramingDerivation) {
  const DerivationCase cases[] = {
      {"[Config]\nMode=COM1:9600,N,8,1\nMessage=0,0\n", 0, 0, true},
      {"[Config]\nMode=192.0.2.10:4001\nMessage=0,0\n", 0, 0, false},
      {"[Config]\nMode=192.0.2.10:4001\nMessage=0,0\nEnableEOT=1\n", 0, 0, true},
      {"[Config]\nMode=COM1:9600,N,8,1\nMessage=0,0\nEnableEOT=0\n", 0, 0, false},
      {"[Config]\nMode=COM1:9600,N,8,1\nMessage=100,0\nEnableEOT=1\n", 100, 0, false},
      {"[Config]\nMode=COM1:9600,N,8,1\nMessage=100,0\n", 100, 0, false},
      {"[Config]\nMode=COM1:9600,N,8,1\nMessage=50\n", 0, 0, true},  // no comma: 0 and 0
      {"[Config]\nMode=COM1:9600,N,8,1\nMessage=-5,20\n", -5, 20, false},
      {"", 0, 0, true},  // nothing: an empty (serial) Mode
  };
  plat::testing::TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir.Write("QR_raw232.inf", c.file);
    LineConfig config = ReadLineConfig(path);
    EXPECT_EQ(config.tt, c.tt) << c.file;
    EXPECT_EQ(config.nc, c.nc) << c.file;
    EXPECT_EQ(config.crlf, c.crlf) << c.file;
  }
}

TEST(LineConfigTest, WritesTheFourKeysAndReadsThemBack) {
  plat::testing::TempDir dir;
  std::string path = dir / "QR_raw232_1.inf";
  LineConfig c{"COM2: baud=9600 parity=N data=8 stop=1", 50, 20, 1, false};
  ASSERT_TRUE(WriteLineConfig(path, c));
  EXPECT_EQ(plat::GetProfileString(path, "Config", "Message", ""), "50,20");
  EXPECT_EQ(plat::GetProfileString(path, "Config", "Eot_Reply", ""), "1");
  EXPECT_EQ(plat::GetProfileString(path, "Config", "EnableEOT", ""), "0");
  LineConfig back = ReadLineConfig(path);
  EXPECT_EQ(back.mode, c.mode);
  EXPECT_EQ(back.eotReply, 1);
  EXPECT_FALSE(back.crlf);
}

TEST(LineConfigTest, ModeIsCutTo199Characters) {
  plat::testing::TempDir dir;
  std::string path = dir.Write("QR_raw232.inf", "[Config]\nMode=COM1:" + std::string(300, '9') + "\n");
  EXPECT_EQ(ReadLineConfig(path).mode.size(), kMaxMode);
}

TEST(LineConfigTest, Terminators) {
  EXPECT_EQ(Terminator(0), "\r\n");
  EXPECT_EQ(Terminator(1), "\r");
  EXPECT_EQ(Terminator(2), "\n");
  EXPECT_EQ(Terminator(-3), "\n");
}

}  // namespace
}  // namespace raw232
