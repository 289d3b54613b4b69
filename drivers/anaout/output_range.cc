#include "drivers/anaout/output_range.h"

#include <cmath>
#include <vector>

#include "platform/codepage.h"
#include "platform/number_text.h"

namespace anaout {
namespace {

constexpr size_t kMaxRangeText = 82;
constexpr size_t kMaxItems = 7;

std::string_view SkipSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

std::string_view TrimTrailingSpaces(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

int ScaleToCode(float value, const OutputRange& range) {
  float v = value;
  if (v < range.min) v = range.min;
  if (range.max < v) v = range.max;
  if (range.max == range.min) return 0;
  double scaled = (double{v} - range.min) / (double{range.max} - range.min) * kMaxCode + 0.5;
  if (!(scaled >= 0)) return 0;  // NaN
  if (scaled > kMaxCode) return kMaxCode;
  return static_cast<int>(scaled);
}

bool ParseRange(std::string_view text, OutputRange* range) {
  text = SkipSpaces(text);
  if (text.size() > kMaxRangeText) return false;
  std::vector<std::string_view> items;
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (items.size() > kMaxItems) return false;
  for (std::string_view item : items) {
    item = SkipSpaces(item);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) break;
    std::string_view key = TrimTrailingSpaces(item.substr(0, eq));
    auto value = static_cast<float>(plat::ReadLeadingDecimal(SkipSpaces(item.substr(eq + 1))));
    if (plat::Cp1252EqualNoCase(key, "min")) range->min = value;
    else if (plat::Cp1252EqualNoCase(key, "max")) range->max = value;
    else return false;
  }
  return true;
}

}  // namespace anaout
