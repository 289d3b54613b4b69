// chanctl's output forms, apart from its I/O: value texts, JSON lines, type names. Texts come
// in as cp1252 and go out as UTF-8 (the terminal's encoding).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "chanmgr/chanmgr.h"

namespace chanmgr {

// "onoff", "num", "text", or the number for another type.
std::string TypeName(int type);
// The type of a create argument, or 0 for an unknown one.
int TypeFromName(std::string_view name);

// A value as the terminal shows it: a float as the shortest text that reads back exactly, a text
// in UTF-8 with its control characters escaped (\n, \r, \t, \xNN) so that it stays one line.
std::string ValueText(int type, const char* raw);

// "NAME = VALUE", with " [error]" when state is 2.
std::string GetLine(const char* name, int type, const char* raw, int state);

// {"name":...,"type":...,"value":...,"state":N}; a float that is not finite is null.
std::string JsonLine(const char* name, int type, const char* raw, int state);

// A JSON string (quotes included) of a cp1252 text.
std::string JsonString(std::string_view cp1252);

// The float of a command-line number (the whole text, finite: the rule web forms follow too), or
// nothing.
std::optional<float> ParseNumber(const std::string& text);

}  // namespace chanmgr
