#include "drivers/relaycom/relay_match.h"

#include <cctype>
#include <charconv>

namespace relaycom {
namespace {

bool Same(char pattern, char reply) { return pattern == '?' || pattern == reply; }

// A decimal float at the start of text (leading spaces and one sign allowed), 0 when none.
float LeadingFloat(std::string_view text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  // Only digits and a point may start it: no "inf", "nan" or hexadecimal.
  if (i == text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) return 0;
  float v = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
  if (ec != std::errc()) return 0;
  return negative ? -v : v;
}

bool StartsWithZero(std::string_view text) {
  size_t i = text.find_first_not_of(" +-");
  return i != std::string_view::npos && text[i] == '0';
}

}  // namespace

std::optional<float> MatchReply(std::string_view reply, std::string_view pattern) {
  size_t mark = pattern.find("%%");
  if (mark == std::string_view::npos) return std::nullopt;
  if (!pattern.empty() && pattern[0] == '*') {
    std::string_view anchor = pattern.substr(1, std::min(pattern.find('?', 1), mark) - 1);
    size_t at = reply.find(anchor);
    if (at == std::string_view::npos) return std::nullopt;
    reply.remove_prefix(at);
    pattern.remove_prefix(1);
    --mark;
  }
  std::string_view suffix = pattern.substr(mark + 2);
  if (reply.size() < mark + suffix.size()) return std::nullopt;
  for (size_t i = 0; i < mark; ++i)
    if (!Same(pattern[i], reply[i])) return std::nullopt;
  for (size_t i = 1; i <= suffix.size(); ++i)
    if (!Same(suffix[suffix.size() - i], reply[reply.size() - i])) return std::nullopt;
  std::string_view number = reply.substr(mark);
  float v = LeadingFloat(number);
  if (v == 0 && !StartsWithZero(number)) return std::nullopt;
  return v;
}

std::optional<RelayParams> ParseRelayParams(std::string_view text) {
  size_t pair = text.find("\\\\");
  if (pair == std::string_view::npos) return std::nullopt;
  RelayParams p{std::string(text.substr(0, pair)), std::string(text.substr(pair + 2))};
  if (p.pattern.find("%%") == std::string::npos) return std::nullopt;
  if (p.request.size() > kMaxRequest || p.pattern.size() > kMaxPattern) return std::nullopt;
  return p;
}

}  // namespace relaycom
