// Small text helpers that the parsers share. Blanks are spaces and tabs; letters compare without
// case by the one cp1252 rule (codepage.h), never by the process locale.
#pragma once
#include <string_view>

namespace plat {

std::string_view TrimBlanks(std::string_view s);

bool StartsWithNoCase(std::string_view s, std::string_view prefix);

}  // namespace plat
