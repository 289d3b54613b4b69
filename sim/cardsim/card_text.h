// The texts of cardsim: the write log, the port table and the numbers it reads.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hw/portio/sim_card.h"

namespace cardsim {

// One line per write: "<ms since the first write> 0x<port, 3 hex digits> 0x<byte, 2 digits>".
std::string FormatWrites(const std::vector<portio::LoggedWrite>& writes);

// One line per port in use: "0x2c0 written 0x08 input 0x00", "written --" when never written.
std::string FormatPorts(const std::vector<portio::PortState>& ports);

// A hexadecimal number with or without "0x" (any case), at most max; nothing when not one.
std::optional<uint32_t> ParseHex(std::string_view text, uint32_t max);

}  // namespace cardsim
