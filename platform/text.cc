#include "platform/text.h"

#include "platform/codepage.h"

namespace plat {

std::string_view TrimBlanks(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Cp1252EqualNoCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace plat
