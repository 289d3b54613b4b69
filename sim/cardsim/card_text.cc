#include "sim/cardsim/card_text.h"

#include <cinttypes>
#include <cstdio>

namespace cardsim {

std::string FormatWrites(const std::vector<portio::LoggedWrite>& writes) {
  std::string out;
  char line[64];
  for (const auto& w : writes) {
    std::snprintf(line, sizeof line, "%" PRIu64 " 0x%03x 0x%02x\n", w.us / 1000, w.port, w.value);
    out += line;
  }
  return out;
}

std::string FormatPorts(const std::vector<portio::PortState>& ports) {
  std::string out;
  char line[64];
  for (const auto& p : ports) {
    char last[8] = "--";
    if (p.written) std::snprintf(last, sizeof last, "0x%02x", p.last);
    std::snprintf(line, sizeof line, "0x%03x written %s input 0x%02x\n", p.port, last, p.input);
    out += line;
  }
  return out;
}

std::optional<uint32_t> ParseHex(std::string_view text, uint32_t max) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  if (v > max) return std::nullopt;
  return v;
}

}  // namespace cardsim
