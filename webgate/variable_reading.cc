#include "webgate/variable_reading.h"

#include <charconv>
#include <cmath>

namespace webgate {

MirrorName SplitMirrorName(std::string_view name) {
  constexpr size_t kPrefix = 4;
  if (name.size() > kPrefix + 1 && name[kPrefix] == '.') {
    return {name.substr(0, kPrefix), name.substr(kPrefix + 1)};
  }
  return {{}, name};
}

std::string ShortestNumber(float value) {
  if (!std::isfinite(value)) return {};
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace webgate
