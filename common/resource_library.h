// Finding a program's language resource library beside it: the pattern holds the folder and
// one "%s" for the language code ("/opt/quorrel/Shockres%s.dll"); the codes tried are the
// user's language (GetLang() of the variable manager), then "EN", then "FR".
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The paths tried, in order. The first "%s" of the pattern takes the code (nothing else of the
// pattern is interpreted: a folder may hold any character). A language code that is not made
// of letters only (at most 8) is left out, so that no outside text changes the folder.
std::vector<std::string> ResourceLibraryCandidates(std::string_view pattern, std::string_view lang);

// The first candidate that exists as a file: the exact name, else the one file of the folder
// whose name differs only in case ("Shockresfr.dll" finds ShockresFR.dll, as the programs'
// own file system did). nullopt when none exists; *lastTried is then the last path tried.
std::optional<std::string> SearchResourceLibrary(std::string_view pattern, std::string_view lang,
                                                 std::string* lastTried = nullptr);

// The search with the user's language; when nothing is found, a box without owner with the
// last path tried, caption "Missing file", stop icon, topmost, then exit code 16.
std::string FindResourceLibrary(std::string_view pattern);
// The same with the language given.
std::string FindResourceLibrary(std::string_view pattern, std::string_view lang);

}  // namespace common
