// The text side of profile files (see profile.h for the rules): look-ups and edits on a file's
// bytes, apart from any I/O so that the parser is tested and fuzzed on its own. Section and key
// names given by callers are trimmed of spaces and tabs, as names in the file are.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat::profile_text {

// One version of a file's text, its first sections and their first keys indexed, so that a
// program reading hundreds of keys does not walk the file for each of them.
class Index {
 public:
  explicit Index(std::string_view text);

  // The value of key in the first section named section, trimmed and unquoted; nullopt when
  // the section or the key is absent.
  std::optional<std::string> Lookup(std::string_view section, std::string_view key) const;
  const std::vector<std::string>& SectionNames() const { return sectionNames_; }
  std::vector<std::string> Keys(std::string_view section) const;

 private:
  struct Section {
    std::vector<std::string> keyNames;                    // as written, file order
    std::unordered_map<std::string, std::string> values;  // by folded key name
  };
  std::vector<std::string> sectionNames_;              // as written, file order
  std::unordered_map<std::string, Section> sections_;  // by folded section name
};

// The leading decimal number of a looked-up value (wrapping like the 32-bit original);
// def for an empty value, 0 for a value without a leading number.
int LeadingInt(std::string_view value, int def);

// The text with key=value set in section (value nullopt: the key removed), every other byte
// unchanged; nullopt when a name or the value cannot be written as a line of its own (line
// breaks, '=' in a key, ']' in a section, a key that would read as a section or a comment).
std::optional<std::string> SetKey(std::string_view text, std::string_view section, std::string_view key,
                                  std::optional<std::string_view> value);

// The text without the sections named section.
std::string DeleteSection(std::string_view text, std::string_view section);

}  // namespace plat::profile_text
