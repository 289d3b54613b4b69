#include "drivers/anaout/board_address.h"

#include "hw/portio/portio.h"
#include "platform/codepage.h"

namespace anaout {
namespace {

constexpr const char* kNoAddress = "Adresse de carte non sp\xE9" "cifi\xE9" "e!";
constexpr const char* kDeniedFr = "PORTIO.DLL : Requ\xEA" "te d'entr\xE9" "es/sorties refus\xE9" "e\r\n";
constexpr uint32_t kLowest = 0x200;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const BoardRules kAnaout2Rules{"2C0", 0x3F0, "Invalid Board Adress (200..3F0)",
                               "PORTIO.DLL : I/O request denied\r\n"};
const BoardRules kAnaout8Rules{nullptr, 0x3F8, "Adresse de carte incorrecte (200..3F8)", kDeniedFr};

uint32_t ParseHexAddress(std::string* text) {
  for (char& c : *text) c = plat::Cp1252Upper(c);
  uint64_t value = 0, weight = 1;
  for (auto c = text->rbegin(); c != text->rend(); ++c) {
    if (*c == ' ') continue;
    int d = HexDigit(*c);
    if (d < 0) return 0;
    // Digits beyond 32 bits would wrap a long text into the accepted range: such a text is
    // no address at all.
    if (d != 0 && weight > 0xFFFFFFFFu) return 0;
    value += static_cast<uint64_t>(d) * weight;
    if (value > 0xFFFFFFFFu) return 0;
    if (weight <= 0xFFFFFFFFu) weight *= 16;
  }
  return static_cast<uint32_t>(value);
}

BoardOpening OpenBoard(std::string* parameter, const BoardRules& rules) {
  BoardOpening open;
  if (parameter->empty()) {
    if (!rules.defaultAddress) return open.error = kNoAddress, open;
    *parameter = rules.defaultAddress;
  }
  uint32_t address = ParseHexAddress(parameter);
  if (address < kLowest || address > rules.highest) return open.error = rules.rangeMessage, open;
  char reason[kPortioReasonSize] = {};
  if (!RequestIO(address, kBoardPorts, open.handle, reason)) {
    open.handle = -1;
    open.error = std::string(rules.deniedPrefix) + reason;
  }
  return open;
}

}  // namespace anaout
