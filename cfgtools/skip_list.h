// Reading the skip list back: each line is the full source path of a file the last update left
// alone. The source folder lies directly under a folder named "DATAS" (any case), so the part of
// the path below the source folder (r) is what follows the next '/' after "/DATAS/"; the file goes
// to Data + r and Image + r.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cfgtools {

// The lines of the list (split at CR and LF; no empty lines).
std::vector<std::string> SkipListLines(std::string_view text);

// r of a listed path, from its '/' on, as the line writes it; nullopt for a line without
// "/DATAS/" or without a '/' after the folder that follows it, and for an r that climbs out of
// its tree ("/../"), which the update never lists.
std::optional<std::string> ListedRelativePart(std::string_view line);

}  // namespace cfgtools
