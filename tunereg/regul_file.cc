#include "tunereg/regul_file.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/profile.h"

namespace tunereg {
namespace {

constexpr size_t kValueChars = 199;  // values are read into 200 characters

std::optional<float> ReadValue(std::string_view path, const char* section, const char* key) {
  std::string v = plat::GetProfileString(path, section, key, "").substr(0, kValueChars);
  if (v.empty()) return std::nullopt;
  return static_cast<float>(plat::ReadLeadingDecimal(v));
}

}  // namespace

std::optional<std::string> RegulFilePath(std::string_view folder, std::string_view name) {
  if (name.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  return std::string(folder) + std::string(name) + ".regul";
}

bool ReadRegulFile(std::string_view path, RegulValues& values) {
  auto info = plat::GetFileInfo(path);
  if (!info || info->IsDirectory()) return false;
  float* targets[] = {&values.ckaMin, &values.ckaMax, &values.tRegMin, &values.tRegMax};
  const char* keys[][2] = {
      {"ACTION", "cka_min"}, {"ACTION", "cka_max"}, {"AUTRES", "TReg_min"}, {"AUTRES", "TReg_max"}};
  for (int i = 0; i < 4; ++i) {
    std::optional<float> v = ReadValue(path, keys[i][0], keys[i][1]);
    if (!v) return false;
    *targets[i] = *v;
  }
  return true;
}

// The C library's "%.1f": the programs never change the numeric locale, so the point is '.'.
std::string OneDecimal(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

bool WriteRegulFile(std::string_view path, const LevelEntry& action, const LevelEntry& speed) {
  float approach = (action.low + action.high) * 0.5f;
  bool ok = plat::WriteProfileStrings(path, {{"ACTION", "cka_min", OneDecimal(action.low)},
                                             {"ACTION", "cka_max", OneDecimal(action.high)},
                                             {"APPROCHE", "cka_Approche", OneDecimal(approach)},
                                             {"AUTRES", "TReg_min", OneDecimal(speed.low)},
                                             {"AUTRES", "TReg_max", OneDecimal(speed.high)}});
  return ok && plat::FlushProfile(path);
}

}  // namespace tunereg
