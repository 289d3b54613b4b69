// cardsim: inspects and drives a simulated I/O card (QR_PORTIO=sim:NAME).
#include <cstdio>
#include <string>

#include "hw/portio/backend_choice.h"
#include "hw/portio/sim_card.h"
#include "sim/cardsim/card_text.h"

namespace {

constexpr const char* kUsage =
    "Usage: cardsim NAME COMMAND\n"
    "Inspects and drives the simulated I/O card NAME, the card that drivers started with\n"
    "QR_PORTIO=sim:NAME use (ports 0x000 to 0xfff, shared by every process of this user on the\n"
    "machine; the card is made idle on first use).\n"
    "\n"
    "Commands:\n"
    "  writes                      every byte written so far, one a line:\n"
    "                              <ms since the first write> 0x<port> 0x<byte>\n"
    "  set-input 0x<port> 0x<byte> what the input port reads from now on\n"
    "  show                        the last byte written to and the input of every port in use:\n"
    "                              0x<port> written 0x<byte>|-- input 0x<byte>\n"
    "  remove                      forgets the card (the next use makes it idle again; drivers\n"
    "                              still running keep the old one and their ports)\n"
    "\n"
    "Exit codes: 0 done, 1 the card cannot be opened, 2 bad arguments.\n";

int Usage(const char* why) {
  std::fprintf(stderr, "cardsim: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return std::fputs(kUsage, stdout), 0;
  if (argc < 3) return Usage("a card name and a command are needed");
  std::string name = argv[1], command = argv[2];
  if (!portio::ValidCardName(name)) return Usage("a card name is 1 to 64 of letters, digits, '_', '.', '-'");
  bool known = command == "writes" || command == "show" || command == "remove" || command == "set-input";
  if (!known) return Usage(("unknown command " + command).c_str());
  if (argc != (command == "set-input" ? 5 : 3)) return Usage(("wrong arguments for " + command).c_str());
  if (command == "remove") return portio::SimCard::Remove(name), 0;

  std::optional<uint32_t> port, byte;
  if (command == "set-input") {
    port = cardsim::ParseHex(argv[3], portio::kSimPorts - 1);
    byte = cardsim::ParseHex(argv[4], 0xFF);
    if (!port || !byte) return Usage("set-input takes a port (0x000 to 0xfff) and a byte (0x00 to 0xff)");
  }
  std::string error;
  auto card = portio::SimCard::Open(name, &error);
  if (!card) return std::fprintf(stderr, "cardsim: %s\n", error.c_str()), 1;
  if (command == "set-input") {
    card->SetInput(*port, static_cast<uint8_t>(*byte));
  } else if (command == "writes") {
    std::fputs(cardsim::FormatWrites(card->Writes()).c_str(), stdout);
    if (uint64_t lost = card->UnloggedWrites())
      std::fprintf(stderr, "cardsim: %llu later writes were not logged (the log is full)\n",
                   static_cast<unsigned long long>(lost));
  } else {
    std::fputs(cardsim::FormatPorts(card->PortsInUse()).c_str(), stdout);
  }
  return 0;
}
