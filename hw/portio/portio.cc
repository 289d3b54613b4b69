#include "hw/portio/portio.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hw/portio/backend_choice.h"
#include "hw/portio/port_grant.h"
#include "hw/portio/raw_ports.h"
#include "hw/portio/sim_card.h"

namespace {

constexpr uint32_t kMachinePorts = 0x10000;

struct Range {
  uint32_t base = 0;
  uint32_t count = 0;
  std::unique_ptr<portio::PortGrant> grant;  // null: a free slot
};

// The process's backend (chosen at its first request) and its granted ranges; handles index
// ranges. One mutex, since drivers call from their cycle and their message threads at once.
struct State {
  std::mutex lock;
  bool chosen = false;
  portio::BackendChoice choice;
  std::unique_ptr<portio::SimCard> card;
  std::string cardError;
  std::vector<Range> ranges;

  void Choose() {
    if (chosen) return;
    chosen = true;
    choice = portio::ChooseBackend(std::getenv("QR_PORTIO"));
    if (choice.kind == portio::BackendChoice::Simulated) card = portio::SimCard::Open(choice.card, &cardError);
  }
  // The range of a valid handle holding offset, or null.
  Range* Find(int handle, uint32_t offset) {
    if (handle < 0 || static_cast<size_t>(handle) >= ranges.size()) return nullptr;
    Range& r = ranges[handle];
    return r.grant && offset < r.count ? &r : nullptr;
  }
  bool Simulated() const { return choice.kind == portio::BackendChoice::Simulated; }
};

State& S() {
  static State* s = new State;  // drivers end from any thread: never destroyed under them
  return *s;
}

// Why the request cannot be granted, or "" when it can once the ports are free.
std::string Refusal(State& s, uint32_t base, uint32_t count) {
  uint32_t limit = s.Simulated() ? portio::kSimPorts : kMachinePorts;
  char text[120];
  if (s.choice.kind == portio::BackendChoice::Invalid) return s.choice.error;
  if (s.Simulated() && !s.card) return s.cardError;
  if (count == 0) return "no port asked for";
  if (base >= limit || count > limit - base) {
    std::snprintf(text, sizeof text, "ports 0x%x to 0x%x: %s has ports 0x000 to 0x%x only", base,
                  base + count - 1, s.Simulated() ? "the simulated card" : "the machine", limit - 1);
    return text;
  }
  return std::string();
}

// The handle of the newly granted range, or -1 with *why.
int Grant(State& s, uint32_t base, uint32_t count, std::string* why) {
  std::string prefix = s.Simulated() ? portio::SimLockPrefix(s.choice.card) : "portio.port.";
  std::unique_ptr<portio::PortGrant> grant = portio::PortGrant::Take(prefix, base, count, why);
  if (!grant) return -1;
  if (!s.Simulated() && !portio::RawRequest(base, count, why)) return -1;
  size_t slot = 0;
  while (slot < s.ranges.size() && s.ranges[slot].grant) ++slot;
  if (slot == s.ranges.size()) s.ranges.emplace_back();
  s.ranges[slot] = Range{base, count, std::move(grant)};
  return static_cast<int>(slot);
}

}  // namespace

bool RequestIO(uint32_t base, uint32_t count, int& handle, char* reason) {
  State& s = S();
  std::lock_guard guard(s.lock);
  s.Choose();
  handle = -1;
  std::string why = Refusal(s, base, count);
  if (why.empty()) handle = Grant(s, base, count, &why);
  if (handle >= 0) {
    reason[0] = '\0';
    return true;
  }
  std::snprintf(reason, kPortioReasonSize, "%s", why.c_str());
  return false;
}

void OutPortB(int handle, uint32_t offset, uint8_t value) {
  State& s = S();
  std::lock_guard guard(s.lock);
  Range* r = s.Find(handle, offset);
  if (!r) return;
  if (s.Simulated()) s.card->Write(r->base + offset, value);
  else portio::RawOut(r->base + offset, value);
}

uint8_t InPortB(int handle, uint32_t offset) {
  State& s = S();
  std::lock_guard guard(s.lock);
  Range* r = s.Find(handle, offset);
  if (!r) return 0xFF;
  return s.Simulated() ? s.card->Read(r->base + offset) : portio::RawIn(r->base + offset);
}

void ReleaseIO(int handle) {
  State& s = S();
  std::lock_guard guard(s.lock);
  Range* r = s.Find(handle, 0);
  if (!r) return;
  if (!s.Simulated()) portio::RawRelease(r->base, r->count);
  r->grant.reset();
}
