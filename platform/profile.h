// Profile (ini) files with the Windows profile semantics the programs rely on:
// - section and key names compare without case; the first matching section and key win;
// - an absent file, section or key gives the default;
// - a value is the text after '=' with spaces and tabs trimmed at both ends; a value wholly
//   enclosed in one pair of double (or single) quotes loses the quotes;
// - integers are the leading decimal number of the value ("3\t\t// comment" is 3, "-5x" is -5);
//   an absent key or an empty value gives the default, a value that holds no leading number
//   gives 0 (as GetPrivateProfileInt does);
// - writes create the file, the section (at the end) or the key (after its section's last key) and
//   leave every other line, comment and blank line untouched, byte for byte;
// - texts are cp1252 bytes as they stand in the file; lines end in CRLF or LF (writes keep the
//   file's own ending, CRLF for a new file);
// - a line whose first non-blank character is ';' is a comment: never a key, never listed;
// - writes replace the file at once (written aside, synced, renamed over it, permissions kept)
//   under a lock on its folder, so that a crash never leaves half a file and concurrent writers
//   lose nothing; a line break in a name or value, '=' in a key or ']' in a section name is
//   refused (false), so that no write can add lines of its own.
// Paths may use '\' (see files.h for the path rule). Reads see the file as it is on disk.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

std::string GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view def);

int GetProfileInt(std::string_view file, std::string_view section, std::string_view key, int def);

// Sets key=value in section; value nullopt removes the key. false when the file cannot be written.
bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::optional<std::string_view> value);

// One key of a write of several at once (value nullopt removes the key).
struct ProfileEntry {
  std::string section;
  std::string key;
  std::optional<std::string> value;
};

// Sets every entry, in order, in one replacement of the file: a crash or a reader sees all of
// them or none. false (the file left as it was) when one of them cannot be written.
bool WriteProfileStrings(std::string_view file, const std::vector<ProfileEntry>& entries);

// Removes a whole section. false when the file cannot be written.
bool DeleteProfileSection(std::string_view file, std::string_view section);

// Names of the sections, or of the keys of one section, in file order.
std::vector<std::string> GetProfileSectionNames(std::string_view file);
std::vector<std::string> GetProfileKeys(std::string_view file, std::string_view section);

// Writes are durable when this returns true (the file is fsync'ed).
bool FlushProfile(std::string_view file);

}  // namespace plat
