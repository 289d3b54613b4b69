#include "drivers/gpibdrv/gpib_config.h"

#include <gtest/gtest.h>

#include "drivers/gpibdrv/fake_library_test_support.h"
#include "platform/test_temp_dir.h"

namespace gpibdrv {
namespace {

TEST(GpibConfigFile, AbsentKeysGiveTheDefaultsAndTheBoardsOwnAddress) {
  plat::testing::TempDir dir;
  GpibConfig cfg;
  cfg.adresse = 4;  // as the board reported it
  ReadGpibConfig(dir / "QR_GPIBDRV.inf", &cfg);
  EXPECT_EQ(cfg.adresse, 4);
  EXPECT_EQ(cfg.timeOut, 11);
  EXPECT_EQ(cfg.eos1, 13);
  EXPECT_EQ(cfg.eos2, 10);
  EXPECT_TRUE(cfg.eoi);
}

TEST(GpibConfigFile, AnAddressBelow255ReplacesTheBoardsOwn) {
  plat::testing::TempDir dir;
  struct Case {
    const char* value;
    int32_t adresse;
  } cases[] = {{"7", 7}, {"0", 0}, {"254", 254}, {"255", 4}, {"300", 4}, {"-1", -1}};
  for (const Case& c : cases) {
    std::string file = dir.Write("QR_GPIBDRV.inf", std::string("[Config]\nAdresse=") + c.value + "\n");
    GpibConfig cfg;
    cfg.adresse = 4;
    ReadGpibConfig(file, &cfg);
    EXPECT_EQ(cfg.adresse, c.adresse) << c.value;
  }
}

TEST(GpibConfigFile, WrittenSettingsReadBack) {
  plat::testing::TempDir dir;
  std::string file = dir.Write("QR_GPIBDRV.inf", "; the bus of chamber 2\r\n[Config]\r\nEOS1=300\r\n");
  GpibConfig cfg;
  ReadGpibConfig(file, &cfg);
  EXPECT_EQ(cfg.eos1, 44);  // the low byte
  GpibConfig written{12, 13, 59, 0, false};
  ASSERT_TRUE(WriteGpibConfig(file, written));
  EXPECT_EQ(plat::testing::ReadBytes(file),
            "; the bus of chamber 2\r\n[Config]\r\nEOS1=59\r\nAdresse=12\r\nTimeOut=13\r\nEOS2=0\r\nEOI=0\r\n");
  GpibConfig back;
  ReadGpibConfig(file, &back);
  EXPECT_EQ(back.adresse, 12);
  EXPECT_EQ(back.timeOut, 13);
  EXPECT_EQ(back.eos1, 59);
  EXPECT_EQ(back.eos2, 0);
  EXPECT_FALSE(back.eoi);
}

TEST(GpibConfigBoard, SettingsGoToTheBoardInOrder) {
  testing::FakeLibrary lib;
  ApplyGpibConfig(lib, 0, GpibConfig{3, 14, 13, 10, true});
  ApplyGpibConfig(lib, 0, GpibConfig{30, 0, 13, 10, false});
  EXPECT_EQ(lib.calls, (std::vector<std::string>{"ibonl 1", "ibconfig 1 3", "ibconfig 3 14", "ibconfig 4 1",
                                                 "ibconfig 13 0", "ibonl 1", "ibconfig 1 30", "ibconfig 3 0",
                                                 "ibconfig 4 1", "ibconfig 13 1"}));
}

TEST(GpibConfigTexts, FifteenTimeOutsInCodeOrder) {
  EXPECT_STREQ(kTimeoutTexts[0], "aucun");
  EXPECT_STREQ(kTimeoutTexts[4], "300us");
  EXPECT_STREQ(kTimeoutTexts[11], "1s");
  EXPECT_STREQ(kTimeoutTexts[14], "30s");
}

}  // namespace
}  // namespace gpibdrv
