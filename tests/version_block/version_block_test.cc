#include <gtest/gtest.h>

#include "platform/version_info.h"

namespace plat {
namespace {

TEST(VersionBlockTest, BuiltProgramCarriesItsBlock) {
  auto info = ReadVersionInfo(QR_PROBE);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->internalName, "QrVersionProbe");
  EXPECT_EQ(info->fileDescription, "Version block probe");
  EXPECT_EQ(info->fileVersion.substr(info->fileVersion.size() - 2), ".0");
  EXPECT_EQ(info->legalCopyright, "Copyright (C) 2026 Quorrel");
  EXPECT_EQ(info->Value("internalName"), "QrVersionProbe");
}

TEST(VersionBlockTest, PlainExecutableHasNone) {
  EXPECT_FALSE(ReadVersionInfo("/bin/true"));
  EXPECT_FALSE(ReadVersionInfo(QR_BIN_DIR "/../test-bin/version_block_tests"));
}

}  // namespace
}  // namespace plat
