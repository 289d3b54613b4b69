// Code page 1252 (Windows ANSI), the encoding of every text the programs store and exchange.
// Conversion to UTF-8 happens only at the display and terminal boundary.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Every byte maps to one code point: 0x80-0x9F through the Windows table; the five bytes
// Windows leaves undefined there (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081... as
// MultiByteToWideChar does, so that any byte string survives a round trip.
std::string Cp1252ToUtf8(std::string_view cp1252);

// Into a buffer of size bytes without allocating (signal handlers use it); gives the bytes
// written, whole characters only.
size_t Cp1252ToUtf8(std::string_view cp1252, char* out, size_t size);

// Each code point without a cp1252 byte, and each byte of invalid UTF-8, becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// The same text in cp1252, or nothing when a character has no cp1252 byte or the UTF-8 is
// invalid: for input that must not change silently (a variable's name or text).
std::optional<std::string> Utf8ToCp1252Exact(std::string_view utf8);

// Upper case of a cp1252 letter (ASCII, the accented Latin-1 letters, and the 0x8A/0x9A,
// 0x8C/0x9C, 0x8E/0x9E, 0x9F/0xFF pairs); any other byte is returned unchanged.
char Cp1252Upper(char c);

// Equality without case, by Cp1252Upper.
bool Cp1252EqualNoCase(std::string_view a, std::string_view b);

}  // namespace plat
