// The regulation file "<regulation folder><name>.regul" (ini): the four values the tool reads and
// the five it writes on OK, and the signal that the regulation script is to be compiled again.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "tunereg/level_table.h"

namespace tunereg {

struct RegulValues {
  float ckaMin = 0, ckaMax = 0;    // [ACTION] cka_min, cka_max
  float tRegMin = 0, tRegMax = 0;  // [AUTRES] TReg_min, TReg_max
};

// folder + name + ".regul". A name is a regulation's name only, without folder: one holding a
// path separator names no regulation (nullopt), so that no argument reaches outside the folder.
std::optional<std::string> RegulFilePath(std::string_view folder, std::string_view name);

// The file must exist, and cka_min, cka_max, TReg_min and TReg_max be present and not empty
// (read in that order, 200 characters each, as leading decimal numbers). false otherwise.
bool ReadRegulFile(std::string_view path, RegulValues& values);

// "%.1f" of a value, as every number of the file is written.
std::string OneDecimal(float v);

// Writes cka_min and cka_max (the action row), cka_Approche (their mean), TReg_min and
// TReg_max (the speed row), all "%.1f", in one replacement of the file (a crash leaves the old
// file or the new one, never a mixture), then makes it durable. Everything else of the file stays
// byte for byte. false when it cannot be written (nothing changed then).
bool WriteRegulFile(std::string_view path, const LevelEntry& action, const LevelEntry& speed);

}  // namespace tunereg
