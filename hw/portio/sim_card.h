// The simulated card: ports 0x000 to 0xFFF in a shared-memory object of the machine that every
// process naming the card maps. Each port keeps the last byte written to it and the byte its
// input reads (0 until set); every write is logged with its time, so that a test or a user sees
// the exact sequence a driver sent and the pauses in it. All of it is lock-free atomics, so a
// process that dies halfway leaves nothing locked.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared_memory.h"

namespace portio {

constexpr uint32_t kSimPorts = 0x1000;
constexpr uint32_t kSimLogSize = 1u << 16;  // writes kept; later ones are counted, not logged

struct LoggedWrite {
  uint64_t us;  // microseconds since the card's first write
  uint32_t port;
  uint8_t value;
};

struct PortState {
  uint32_t port;
  bool written;
  uint8_t last;  // the last byte written, when written
  uint8_t input; // what the port reads
};

class SimCard {
 public:
  // Maps card `name` (ValidCardName), making it when no process did yet; null with *error.
  static std::unique_ptr<SimCard> Open(const std::string& name, std::string* error);
  // Removes the card's object (mappings keep working; the next Open makes a fresh card) and the
  // names of its free port locks; ports granted to a running process stay granted.
  static void Remove(const std::string& name);
  ~SimCard();
  SimCard(const SimCard&) = delete;
  SimCard& operator=(const SimCard&) = delete;

  // port < kSimPorts, which the caller checks.
  void Write(uint32_t port, uint8_t value);
  uint8_t Read(uint32_t port);
  void SetInput(uint32_t port, uint8_t value);

  // The logged writes in the order they were made.
  std::vector<LoggedWrite> Writes() const;
  // Writes made beyond the log's room.
  uint64_t UnloggedWrites() const;
  // Every port written, read or given an input, by address.
  std::vector<PortState> PortsInUse() const;

 private:
  struct Layout;
  explicit SimCard(plat::SharedMapping map);
  Layout& L() const;
  plat::SharedMapping map_;
};

// The grant locks of a simulated card's ports are named after the card.
std::string SimLockPrefix(const std::string& card);

}  // namespace portio
