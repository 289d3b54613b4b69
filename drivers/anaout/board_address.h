// The base address of a card addressed by I/O ports, as the board drivers take it from their
// parameter, and the request of its four ports.
#pragma once
#include <cstdint>
#include <string>

namespace anaout {

// The hexadecimal address of text, read from its last character to its first: spaces are
// skipped, any other character than 0-9, A-F (the text is turned to upper case in place) gives
// 0, as does a number beyond 32 bits. "2C0", "2c0" and "2 C0" give 0x2C0; "0x2C0" gives 0.
uint32_t ParseHexAddress(std::string* text);

// How a driver takes its card's address.
struct BoardRules {
  const char* defaultAddress;  // used (and written back) for an empty parameter; null: refused
  uint32_t highest;            // the accepted addresses are 0x200 to highest
  const char* rangeMessage;
  const char* deniedPrefix;    // followed by the port library's reason
};

extern const BoardRules kAnaout2Rules;
extern const BoardRules kAnaout8Rules;  // also the digital I/O card's

constexpr uint32_t kBoardPorts = 4;

struct BoardOpening {
  int handle = -1;    // of the four ports, when granted
  std::string error;  // the message for SetErrMess otherwise
};

// Takes the address from *parameter by the rules (an empty one may be replaced, and the text is
// turned to upper case) and asks for the card's four ports.
BoardOpening OpenBoard(std::string* parameter, const BoardRules& rules);

}  // namespace anaout
