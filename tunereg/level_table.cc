#include "tunereg/level_table.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/number_text.h"
#include "platform/profile.h"

namespace tunereg {
namespace {

// Values are read into 60 characters, as the table's own format allows.
constexpr size_t kValueChars = 59;

}  // namespace

int ReadLevelTable(std::string_view file, std::string_view section, LevelTable& table) {
  LevelTable read;
  for (int i = 1; i <= kMaxLevels; ++i) {
    std::string key = std::string(section) + std::to_string(i);
    std::string value = plat::GetProfileString(file, section, key, "").substr(0, kValueChars);
    if (value.empty()) break;
    size_t slash = value.find('/');
    if (slash == std::string::npos) return 0;
    read.rows[read.count].low =
        static_cast<float>(plat::ReadLeadingDecimal(std::string_view(value).substr(0, slash)));
    read.rows[read.count].high =
        static_cast<float>(plat::ReadLeadingDecimal(std::string_view(value).substr(slash + 1)));
    ++read.count;
  }
  table = read;
  return table.count;
}

// Distances in double: a product of two floats is exact there, so equal distances are truly
// equal. The tool's historical limit (no row 9999999 or more away) changes nothing: without a
// row within it, the nearest row is the sensible place for the slider all the same.
int ClosestRow(const LevelTable& table, double product) {
  int best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < table.count; ++i) {
    double d = std::fabs(static_cast<double>(table.rows[i].low) * table.rows[i].high - product);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace tunereg
