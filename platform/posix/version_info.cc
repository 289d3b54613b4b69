#include "platform/version_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/codepage.h"
#include "platform/files.h"

namespace plat {
namespace {

constexpr char kSectionName[] = ".qr_version";
constexpr std::string_view kMagic = "QRVB1\n";
constexpr uint64_t kMaxBlock = 64 * 1024;
constexpr uint64_t kMaxSections = 1 << 20;
constexpr uint32_t kNoBits = 8;  // SHT_NOBITS: no bytes in the file

// Reads len bytes at offset; false when any of them lies outside the file.
using ReadAt = std::function<bool(uint64_t offset, size_t len, char* out)>;

// The ELF fields the look-up needs, for either class and byte order.
class Elf {
 public:
  Elf(const ReadAt& read, bool is64, bool bigEndian) : read_(read), is64_(is64), big_(bigEndian) {}

  std::optional<uint64_t> Field(uint64_t offset, size_t width) const {
    unsigned char b[8];
    if (!read_(offset, width, reinterpret_cast<char*>(b))) return std::nullopt;
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint64_t{b[big_ ? width - 1 - i : i]} << (8 * i);
    return v;
  }
  // A field of the header or of a section header that is 4 bytes in ELF32, 8 in ELF64.
  std::optional<uint64_t> Word(uint64_t offset32, uint64_t offset64) const {
    return is64_ ? Field(offset64, 8) : Field(offset32, 4);
  }

  struct Section {
    uint32_t name = 0, type = 0, link = 0;
    uint64_t offset = 0, size = 0;
  };

  std::optional<Section> SectionAt(uint64_t shoff, uint64_t entsize, uint64_t index) const {
    if (index > (UINT64_MAX - shoff) / entsize) return std::nullopt;
    uint64_t at = shoff + index * entsize;
    auto name = Field(at, 4), type = Field(at + 4, 4);
    auto offset = Word(at + 0x10, at + 0x18), size = Word(at + 0x14, at + 0x20);
    auto link = Field(at + (is64_ ? 0x28 : 0x18), 4);
    if (!name || !type || !offset || !size || !link) return std::nullopt;
    return Section{static_cast<uint32_t>(*name), static_cast<uint32_t>(*type), static_cast<uint32_t>(*link),
                   *offset, *size};
  }

  bool is64() const { return is64_; }

 private:
  const ReadAt& read_;
  bool is64_, big_;
};

// "QRVB1\n" then key=value lines, up to a NUL or the end.
std::optional<VersionInfo> ParseBlock(std::string_view block) {
  if (block.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  block.remove_prefix(kMagic.size());
  block = block.substr(0, block.find('\0'));
  VersionInfo info;
  while (!block.empty()) {
    size_t nl = block.find('\n');
    std::string_view line = block.substr(0, nl);
    block = nl == std::string_view::npos ? std::string_view() : block.substr(nl + 1);
    size_t eq = line.find('=');
    if (eq != std::string_view::npos && eq > 0)
      info.values.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
  info.fileVersion = info.Value("FileVersion").value_or("");
  info.fileDescription = info.Value("FileDescription").value_or("");
  info.internalName = info.Value("InternalName").value_or("");
  info.legalCopyright = info.Value("LegalCopyright").value_or("");
  return info;
}

std::optional<VersionInfo> Parse(const ReadAt& read) {
  char ident[6];
  if (!read(0, sizeof ident, ident) || std::memcmp(ident,
                                                   "\x7f"
                                                   "ELF",
                                                   4) != 0)
    return std::nullopt;
  if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) return std::nullopt;
  Elf elf(read, ident[4] == 2, ident[5] == 2);
  bool is64 = elf.is64();
  auto shoff = elf.Word(0x20, 0x28);
  auto entsize = elf.Field(is64 ? 0x3A : 0x2E, 2);
  auto shnum = elf.Field(is64 ? 0x3C : 0x30, 2);
  auto shstrndx = elf.Field(is64 ? 0x3E : 0x32, 2);
  if (!shoff || !entsize || !shnum || !shstrndx || *shoff == 0) return std::nullopt;
  if (*entsize < (is64 ? 0x40u : 0x28u)) return std::nullopt;
  // Many sections: the real count and string table index live in section 0.
  auto first = elf.SectionAt(*shoff, *entsize, 0);
  if (!first) return std::nullopt;
  uint64_t count = std::min(*shnum ? *shnum : first->size, kMaxSections);
  uint64_t strIndex = *shstrndx == 0xFFFF ? first->link : *shstrndx;
  if (strIndex >= count) return std::nullopt;
  auto strtab = elf.SectionAt(*shoff, *entsize, strIndex);
  if (!strtab) return std::nullopt;
  for (uint64_t i = 0; i < count; ++i) {
    auto s = elf.SectionAt(*shoff, *entsize, i);
    if (!s) return std::nullopt;  // past the end of the file: a truncated table
    char name[sizeof kSectionName];
    if (s->name > strtab->size || strtab->size - s->name < sizeof name) continue;
    if (strtab->offset > UINT64_MAX - s->name) continue;
    if (!read(strtab->offset + s->name, sizeof name, name) ||
        std::memcmp(name, kSectionName, sizeof name) != 0)
      continue;
    if (s->type == kNoBits) return std::nullopt;
    std::string block(std::min(s->size, kMaxBlock), '\0');
    if (!read(s->offset, block.size(), block.data())) return std::nullopt;
    return ParseBlock(block);
  }
  return std::nullopt;
}

bool InBounds(uint64_t size, uint64_t offset, size_t len) { return offset <= size && len <= size - offset; }

}  // namespace

std::optional<std::string> VersionInfo::Value(std::string_view key) const {
  for (const auto& [k, v] : values)
    if (Cp1252EqualNoCase(k, key)) return v;
  return std::nullopt;
}

std::optional<VersionInfo> ParseVersionInfo(std::string_view image) {
  return Parse([image](uint64_t offset, size_t len, char* out) {
    if (!InBounds(image.size(), offset, len)) return false;
    std::memcpy(out, image.data() + offset, len);
    return true;
  });
}

std::optional<VersionInfo> ReadVersionInfo(std::string_view path) {
  int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<VersionInfo> info;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    info = Parse([fd, size](uint64_t offset, size_t len, char* out) {
      return InBounds(size, offset, len) &&
             pread(fd, out, len, static_cast<off_t>(offset)) == static_cast<ssize_t>(len);
    });
  }
  close(fd);
  return info;
}

}  // namespace plat
