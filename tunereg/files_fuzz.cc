// Feeds arbitrary bytes to the tool as its table file and as a regulation file, then checks the
// promises: at most 16 rows, a placement within the ladder, and a regulation written on OK that
// reads back with the values written.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/number_text.h"
#include "tunereg/level_table.h"
#include "tunereg/regul_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// One folder for the whole run, removed at its end.
struct RunFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tunereg_fuzz_" + std::to_string(std::random_device{}()));
  RunFolder() { std::filesystem::create_directories(path); }
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::string& Folder() {
  static const RunFolder folder;
  static const std::string text = folder.path.string();
  return text;
}

bool SameAsWritten(float read, float written) {
  float expected = static_cast<float>(plat::ReadLeadingDecimal(tunereg::OneDecimal(written)));
  return read == expected || (std::isnan(read) && std::isnan(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = Folder() + "/input.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  tunereg::LevelTable action, speed;
  int a = tunereg::ReadLevelTable(path, "Action", action);
  int s = tunereg::ReadLevelTable(path, "Speed", speed);
  Check(a >= 0 && a <= tunereg::kMaxLevels && s >= 0 && s <= tunereg::kMaxLevels);
  tunereg::RegulValues v;
  if (a < 1 || s < 1 || !tunereg::ReadRegulFile(path, v)) return 0;
  int ar = tunereg::ClosestRow(action, static_cast<double>(v.ckaMin) * v.ckaMax);
  int sr = tunereg::ClosestRow(speed, static_cast<double>(v.tRegMin) * v.tRegMax);
  Check(ar >= 0 && ar < a && sr >= 0 && sr < s);
  if (!tunereg::WriteRegulFile(path, action.rows[ar], speed.rows[sr])) return 0;
  tunereg::RegulValues back;
  Check(tunereg::ReadRegulFile(path, back));
  Check(SameAsWritten(back.ckaMin, action.rows[ar].low) && SameAsWritten(back.ckaMax, action.rows[ar].high));
  Check(SameAsWritten(back.tRegMin, speed.rows[sr].low) && SameAsWritten(back.tRegMax, speed.rows[sr].high));
  return 0;
}
