// Named events of an instance with broadcast-tick semantics (the variable manager's cycle and
// tick events). The creator signals; every waiter wakes once per signal, and signals a waiter
// missed while busy coalesce into one. The event lives in a shared-memory object of the instance:
// a generation counter and a futex.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace plat {

enum class WaitResult { Signaled, Timeout, Failed };

class NamedEvent {
 public:
  NamedEvent() = default;
  ~NamedEvent();
  NamedEvent(NamedEvent&& other) noexcept;
  NamedEvent& operator=(NamedEvent&& other) noexcept;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  // Creates (or takes over from a dead creator) the event; the caller becomes its creator.
  // Fails when a live process already created it.
  static NamedEvent Create(const std::string& name);
  // Opens an existing event; invalid when no live creator has made it (OpenEvent failing).
  static NamedEvent Open(const std::string& name);

  bool Valid() const { return shm_ != nullptr; }

  // Creator only: wakes every waiter once.
  void Signal();
  // Creator only: marks the event closed; every wait, now or later, fails at once.
  // The destructor of the creator's handle closes it too.
  void CloseForAll();

  // Waits for a signal after the last one this handle saw. Returns Signaled at once if signals
  // came since; Failed when the event is closed or its creator died (a creator that died without
  // closing is noticed within about 250 ms); Timeout after timeoutMs.
  WaitResult Wait(uint32_t timeoutMs = kInfinite);

  struct Shared;

 private:
  Shared* shm_ = nullptr;
  uint64_t seen_ = 0;
  bool creator_ = false;
  std::string name_;
  uint64_t checkedMs_ = 0;  // when this handle last saw the creator alive
};

}  // namespace plat
