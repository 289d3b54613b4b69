#include "tunereg/regul_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace tunereg {
namespace {

using plat::testing::ReadBytes;

const char kRegul[] =
    "; boiler loop\r\n[ACTION]\r\ncka_min=3\r\ncka_max = 5.25 \r\nckd=0.1\r\n[APPROCHE]\r\n"
    "cka_Approche=4\r\n[AUTRES]\r\nTReg_min=20\r\nTReg_max=40\r\n\r\n[LAST]\r\nx=1\r\n";

TEST(RegulFilePath, TheNameOnlyNeverAFolder) {
  EXPECT_EQ(RegulFilePath("/q/Regul/", "Boiler 2"), "/q/Regul/Boiler 2.regul");
  EXPECT_EQ(RegulFilePath("/q/Regul/", "..x"), "/q/Regul/..x.regul");
  EXPECT_EQ(RegulFilePath("/q/Regul/", "../etc/x"), std::nullopt);
  EXPECT_EQ(RegulFilePath("/q/Regul/", "..\\Settings\\x"), std::nullopt);
}

TEST(ReadRegulFile, FourValuesEachPresentAndNotEmpty) {
  plat::testing::TempDir d;
  std::string path = d.Write("b.regul", kRegul);
  RegulValues v;
  ASSERT_TRUE(ReadRegulFile(path, v));
  EXPECT_FLOAT_EQ(v.ckaMin, 3);
  EXPECT_FLOAT_EQ(v.ckaMax, 5.25f);
  EXPECT_FLOAT_EQ(v.tRegMin, 20);
  EXPECT_FLOAT_EQ(v.tRegMax, 40);

  struct Case {
    const char* what;
    const char* text;
    bool ok;
  } cases[] = {
      {"every key", "[ACTION]\ncka_min=1\ncka_max=2\n[AUTRES]\nTReg_min=3\nTReg_max=4\n", true},
      {"not numbers still read", "[ACTION]\ncka_min=a\ncka_max=b\n[AUTRES]\nTReg_min=c\nTReg_max=d\n", true},
      {"no cka_min", "[ACTION]\ncka_max=2\n[AUTRES]\nTReg_min=3\nTReg_max=4\n", false},
      {"empty cka_max", "[ACTION]\ncka_min=1\ncka_max=  \n[AUTRES]\nTReg_min=3\nTReg_max=4\n", false},
      {"TReg_min in another section", "[ACTION]\ncka_min=1\ncka_max=2\nTReg_min=3\n[AUTRES]\nTReg_max=4\n",
       false},
      {"empty TReg_max", "[ACTION]\ncka_min=1\ncka_max=2\n[AUTRES]\nTReg_min=3\nTReg_max=\n", false},
      {"empty file", "", false},
  };
  for (const Case& c : cases) {
    std::string p = d.Write("case.regul", c.text);
    EXPECT_EQ(ReadRegulFile(p, v), c.ok) << c.what;
  }
  EXPECT_FALSE(ReadRegulFile(d / "absent.regul", v));
  plat::CreateDirectory(d / "folder.regul");
  EXPECT_FALSE(ReadRegulFile(d / "folder.regul", v));
}

TEST(WriteRegulFile, FiveKeysWithOneDecimalAndTheRestByteForByte) {
  plat::testing::TempDir d;
  std::string path = d.Write("b.regul", kRegul);
  ASSERT_TRUE(WriteRegulFile(path, {2.25f, 4.5f}, {10, 600}));
  EXPECT_EQ(ReadBytes(path),
            "; boiler loop\r\n[ACTION]\r\ncka_min=2.2\r\ncka_max = 4.5\r\nckd=0.1\r\n[APPROCHE]\r\n"
            "cka_Approche=3.4\r\n[AUTRES]\r\nTReg_min=10.0\r\nTReg_max=600.0\r\n\r\n[LAST]\r\nx=1\r\n");
  EXPECT_EQ(plat::FindFiles(d / "*").size(), 1u) << "nothing left beside it";
  EXPECT_FALSE(WriteRegulFile(d / "absent/b.regul", {1, 2}, {3, 4}));
}

TEST(OneDecimal, AsTheCLibraryWritesIt) {
  EXPECT_EQ(OneDecimal(0), "0.0");
  EXPECT_EQ(OneDecimal(3), "3.0");
  EXPECT_EQ(OneDecimal(0.05f), "0.1");  // 0.0500000007
  EXPECT_EQ(OneDecimal(0.25f), "0.2");  // exactly half: to even
  EXPECT_EQ(OneDecimal(-1.25f), "-1.2");
  EXPECT_EQ(OneDecimal(1200.75f), "1200.8");
}

}  // namespace
}  // namespace tunereg
