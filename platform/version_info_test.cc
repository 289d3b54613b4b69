#include "platform/version_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace plat {
namespace {

// A minimal ELF image: the null section, ".shstrtab" and ".qr_version" holding block.
std::string BuildElf(bool is64, bool big, const std::string& block) {
  auto put = [big](std::string& s, size_t at, uint64_t v, size_t width) {
    if (s.size() < at + width) s.resize(at + width, '\0');
    for (size_t i = 0; i < width; ++i) s[at + (big ? width - 1 - i : i)] = static_cast<char>(v >> (8 * i));
  };
  const std::string names = std::string("\0.shstrtab\0.qr_version\0", 23);
  size_t ehsize = is64 ? 64 : 52, shentsize = is64 ? 64 : 40;
  size_t namesAt = ehsize, blockAt = namesAt + names.size(), shoff = blockAt + block.size();
  std::string img(shoff + 3 * shentsize, '\0');
  img.replace(0, 4,
              "\x7f"
              "ELF");
  img[4] = is64 ? 2 : 1;
  img[5] = big ? 2 : 1;
  img[6] = 1;
  img.replace(namesAt, names.size(), names);
  img.replace(blockAt, block.size(), block);
  size_t w = is64 ? 8 : 4;
  put(img, is64 ? 0x28 : 0x20, shoff, w);
  put(img, is64 ? 0x3A : 0x2E, shentsize, 2);
  put(img, is64 ? 0x3C : 0x30, 3, 2);
  put(img, is64 ? 0x3E : 0x32, 1, 2);
  auto section = [&](size_t index, uint32_t name, uint32_t type, size_t offset, size_t size) {
    size_t at = shoff + index * shentsize;
    put(img, at, name, 4);
    put(img, at + 4, type, 4);
    put(img, at + (is64 ? 0x18 : 0x10), offset, w);
    put(img, at + (is64 ? 0x20 : 0x14), size, w);
  };
  section(1, 1, 3, namesAt, names.size());
  section(2, 11, 1, blockAt, block.size());
  return img;
}

// As the build writes it: the text and its terminating NUL.
constexpr char kBlockText[] =
    "QRVB1\nFileVersion=1.2.3.4\nFileDescription=Probe driver\nInternalName=Probe485\n"
    "LegalCopyright=(C) Lab\n";
const std::string kBlock(kBlockText, sizeof kBlockText);

TEST(VersionInfoTest, EveryElfClassAndByteOrder) {
  for (bool is64 : {false, true}) {
    for (bool big : {false, true}) {
      auto info = ParseVersionInfo(BuildElf(is64, big, kBlock));
      ASSERT_TRUE(info) << is64 << big;
      EXPECT_EQ(info->fileVersion, "1.2.3.4");
      EXPECT_EQ(info->fileDescription, "Probe driver");
      EXPECT_EQ(info->internalName, "Probe485");
      EXPECT_EQ(info->legalCopyright, "(C) Lab");
      EXPECT_EQ(info->Value("internalName"), "Probe485");
      EXPECT_EQ(info->Value("Comments"), std::nullopt);
    }
  }
}

TEST(VersionInfoTest, NoBlockReadsAsNone) {
  EXPECT_FALSE(ParseVersionInfo(BuildElf(true, false, "not a block")));
  EXPECT_FALSE(ParseVersionInfo(""));
  EXPECT_FALSE(
      ParseVersionInfo("\x7f"
                       "ELF"));
  EXPECT_FALSE(ParseVersionInfo("#!/bin/sh\necho hi\n"));
  EXPECT_FALSE(ReadVersionInfo("/nonexistent/program"));
  EXPECT_FALSE(ReadVersionInfo("/tmp"));
}

TEST(VersionInfoTest, TruncatedOrCorruptImagesNeverCrash) {
  const std::string good = BuildElf(true, false, kBlock);
  for (size_t len = 0; len < good.size(); ++len) {
    // Cut before the last needed byte it has none; past it, the block whole.
    auto info = ParseVersionInfo(good.substr(0, len));
    EXPECT_EQ(info ? info->internalName : "none", len < good.size() - 20 ? "none" : "Probe485") << len;
  }
  std::mt19937 rng(1234);
  for (int round = 0; round < 20000; ++round) {
    std::string bad = good;
    for (int flips = 1 + round % 4; flips > 0; --flips) bad[rng() % bad.size()] = static_cast<char>(rng());
    auto info = ParseVersionInfo(bad);
    if (info) {
      EXPECT_LE(info->values.size(), 16u);
    }
  }
}

}  // namespace
}  // namespace plat
