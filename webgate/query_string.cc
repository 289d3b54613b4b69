#include "webgate/query_string.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>

namespace webgate {
namespace {

// from_chars reads numbers the same way whatever the process locale is. It takes no '+' sign,
// which a number written by hand may have.
std::optional<float> ParseValue(std::string_view text) {
  if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) ||
      std::fabs(v) > FLT_MAX) {
    return std::nullopt;
  }
  return static_cast<float>(v);
}

}  // namespace

std::vector<QueryWrite> ParseQueryWrites(std::string_view uri) {
  std::vector<QueryWrite> writes;
  size_t question = uri.find('?');
  if (question == std::string_view::npos) return writes;
  std::string_view rest = uri.substr(question + 1);
  while (true) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) break;
    if (auto v = ParseValue(pair.substr(eq + 1))) {
      writes.push_back({std::string(pair.substr(0, eq)), *v});
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return writes;
}

}  // namespace webgate
