// Version information of an executable: the block the build writes into its ELF section
// ".qr_version" ("QRVB1\n" then key=value lines), read back by file path as the programs read
// the version resource of a Windows executable.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

struct VersionInfo {
  std::string fileVersion, fileDescription, internalName, legalCopyright;
  std::vector<std::pair<std::string, std::string>> values;  // every key of the block, in order

  // A key's value, compared without case as VerQueryValueA does ("internalName" finds
  // InternalName); nullopt when the block has no such key.
  std::optional<std::string> Value(std::string_view key) const;
};

// nullopt ("no version information") for a file that cannot be read, is not ELF, has no
// ".qr_version" section or a section without the block. Every offset of the file is checked
// against its size: a truncated or hostile file reads as having none.
std::optional<VersionInfo> ReadVersionInfo(std::string_view path);

// The same on a file's bytes in memory.
std::optional<VersionInfo> ParseVersionInfo(std::string_view image);

}  // namespace plat
