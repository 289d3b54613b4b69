// Feeds arbitrary bytes to the profile parser as a file's text, then checks that edits keep
// their promises on it: a written key reads back, a removed key or section is gone.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/profile_text.h"

namespace pt = plat::profile_text;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::optional<std::string> Lookup(const std::string& text, const std::string& section,
                                  const std::string& key) {
  return pt::Index(text).Lookup(section, key);
}

void ExerciseKey(const std::string& text, const std::string& section, const std::string& key) {
  if (auto set = pt::SetKey(text, section, key, "v1")) {
    Check(Lookup(*set, section, key) == std::optional<std::string>("v1"));
    if (auto removed = pt::SetKey(*set, section, key, std::nullopt)) {
      Check(!Lookup(*removed, section, key));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  pt::Index index(text);
  auto sections = index.SectionNames();
  sections.push_back("Config");
  int budget = 6;
  for (const auto& s : sections) {
    if (budget-- == 0) break;
    auto keys = index.Keys(s);
    keys.push_back("Mode");
    for (size_t i = 0; i < keys.size() && i < 6; ++i) {
      ExerciseKey(text, s, keys[i]);
      pt::LeadingInt(index.Lookup(s, keys[i]).value_or(""), 7);
    }
    std::string without = pt::DeleteSection(text, s);
    Check(!Lookup(without, s, keys[0]));
  }
  return 0;
}
