#include "hw/portio/sim_card.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "hw/portio/port_grant.h"
#include "platform/clock.h"

namespace portio {
namespace {

// A port word: bits 0-7 the last byte written, bit 8 written, bits 16-23 the input, bit 24
// read or given an input.
constexpr uint32_t kWritten = 1u << 8;
constexpr uint32_t kUsed = 1u << 24;

// A log word: bit 63 filled, bits 20-62 microseconds since the first write, bits 8-19 the port,
// bits 0-7 the byte.
constexpr uint64_t kFilled = 1ull << 63;
constexpr uint64_t kMaxUs = (1ull << 43) - 1;

// Monotonic microseconds, the same clock in every process of the machine; never 0.
uint64_t NowUs() {
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t).count()) + 1;
}

std::string ObjectName(const std::string& name) { return plat::MachineShmName("portio.card." + name); }

}  // namespace

// A fresh (zero-filled) object is an idle card: nothing written, every input 0.
struct SimCard::Layout {
  std::atomic<uint64_t> firstUs;
  std::atomic<uint64_t> writeCount;
  std::atomic<uint32_t> ports[kSimPorts];
  std::atomic<uint64_t> log[kSimLogSize];
};
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free,
              "the card is shared between processes: its words must be lock-free");

std::string SimLockPrefix(const std::string& card) { return "portio.card." + card + ".port."; }

std::unique_ptr<SimCard> SimCard::Open(const std::string& name, std::string* error) {
  const std::string object = ObjectName(name);
  // Another process may be making it right now: its object is then too small to map for an
  // instant, and ours cannot be made; look again a few times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    plat::SharedMapping map = plat::OpenSharedMemory(object, sizeof(Layout));
    if (!map) map = plat::CreateSharedMemory(object, sizeof(Layout), error);
    if (map) return std::unique_ptr<SimCard>(new SimCard(map));
    plat::Sleep(2);
  }
  *error = "simulated card " + name + ": " + *error;
  return nullptr;
}

void SimCard::Remove(const std::string& name) {
  plat::RemoveSharedMemory(ObjectName(name));
  // A driver that was killed leaves the names of its (free) port locks behind: a lock taken
  // here is free and goes with its name; one that a live driver holds stays.
  for (uint32_t port = 0; port < kSimPorts; ++port) {
    std::string lock = PortLockName(SimLockPrefix(name), port);
    plat::SharedMapping left = plat::OpenSharedMemory(plat::MachineShmName(lock), 1);
    if (!left) continue;
    plat::UnmapSharedMemory(left);
    plat::InstanceSingleton taken(lock, true);
  }
}

SimCard::SimCard(plat::SharedMapping map) : map_(map) {}
SimCard::~SimCard() { plat::UnmapSharedMemory(map_); }
SimCard::Layout& SimCard::L() const { return *static_cast<Layout*>(map_.addr); }

void SimCard::Write(uint32_t port, uint8_t value) {
  uint64_t now = NowUs();
  uint64_t first = 0;  // left holding the time of the card's first write when there was one
  if (L().firstUs.compare_exchange_strong(first, now)) first = now;
  uint64_t us = now > first ? now - first : 0;
  uint64_t n = L().writeCount.fetch_add(1);
  if (n < kSimLogSize)
    L().log[n].store(kFilled | (std::min(us, kMaxUs) << 20) | (uint64_t{port} << 8) | value);
  uint32_t old = L().ports[port].load();
  while (!L().ports[port].compare_exchange_weak(old, (old & ~0x1FFu) | kWritten | value)) {
  }
}

uint8_t SimCard::Read(uint32_t port) {
  return static_cast<uint8_t>(L().ports[port].fetch_or(kUsed) >> 16);
}

void SimCard::SetInput(uint32_t port, uint8_t value) {
  uint32_t old = L().ports[port].load();
  while (!L().ports[port].compare_exchange_weak(old, (old & 0x1FFu) | kUsed | (uint32_t{value} << 16))) {
  }
}

std::vector<LoggedWrite> SimCard::Writes() const {
  uint64_t count = std::min<uint64_t>(L().writeCount.load(), kSimLogSize);
  std::vector<LoggedWrite> out;
  out.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t w = L().log[i].load();
    // A writer fills its entry right after taking it; one that died between leaves it empty.
    for (int spin = 0; !(w & kFilled) && spin < 1000; ++spin) {
      plat::Sleep(0);
      w = L().log[i].load();
    }
    if (w & kFilled)
      out.push_back({(w & ~kFilled) >> 20, static_cast<uint32_t>((w >> 8) & 0xFFF), static_cast<uint8_t>(w)});
  }
  return out;
}

uint64_t SimCard::UnloggedWrites() const {
  uint64_t count = L().writeCount.load();
  return count > kSimLogSize ? count - kSimLogSize : 0;
}

std::vector<PortState> SimCard::PortsInUse() const {
  std::vector<PortState> out;
  for (uint32_t p = 0; p < kSimPorts; ++p) {
    uint32_t w = L().ports[p].load();
    if (w & (kWritten | kUsed))
      out.push_back({p, (w & kWritten) != 0, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 16)});
  }
  return out;
}

}  // namespace portio
