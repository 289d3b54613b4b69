// Named events: a generation counter in a shared-memory object of the instance, bumped by each
// signal; waiters sleep on it as a shared futex. The creator is a process (pid + start time), so
// a waiter notices a creator that died without closing by looking at /proc now and then.
#include "platform/named_event.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <random>
#include <utility>

#include "platform/instance.h"
#include "platform/posix/instance_shm.h"

namespace plat {

struct NamedEvent::Shared {
  std::atomic<uint32_t> magic;  // stored last: the event is complete
  int32_t creatorPid;
  uint64_t creatorStart;
  uint64_t token;  // tells this creation from a later one under the same name
  std::atomic<uint32_t> closed;
  std::atomic<uint32_t> generation;  // futex word
  std::atomic<uint32_t> waiters;
};

namespace {

constexpr uint32_t kEventMagic = 0x31455251;  // "QRE1"
constexpr uint32_t kLivenessCheckMs = 250;
constexpr const char* kEventsLock = "events.lock";

// Event names may hold any byte; shared-memory names may not hold '/'.
std::string EventShmName(const std::string& name) {
  std::string object = "ev.";
  for (unsigned char c : name) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    char hex[4];
    std::snprintf(hex, sizeof hex, "_%02X", c);
    object += plain ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return ShmName(object);
}

posix::ShmMap MapOf(NamedEvent::Shared* s) { return posix::ShmMap{s, sizeof(NamedEvent::Shared), 0}; }

bool CreatorAlive(const NamedEvent::Shared* s) {
  return posix::ProcessStartTime(s->creatorPid) == s->creatorStart;
}

bool Usable(const NamedEvent::Shared* s) {
  return s->magic.load(std::memory_order_acquire) == kEventMagic && !s->closed.load() && CreatorAlive(s);
}

uint64_t RandomToken() {
  std::random_device rd;
  return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}

}  // namespace

NamedEvent NamedEvent::Create(const std::string& name) {
  NamedEvent ev;
  std::string shm = EventShmName(name);
  posix::InstanceLock lock(kEventsLock);
  posix::ShmMap old = posix::OpenShm(shm, sizeof(Shared));
  bool taken = old.addr && Usable(static_cast<Shared*>(old.addr));
  posix::UnmapShm(old);
  if (taken) return ev;
  shm_unlink(shm.c_str());  // a closed event, or a dead creator's: waiters on it have failed
  posix::ShmMap made = posix::CreateShm(shm, sizeof(Shared));
  if (!made.addr) return ev;
  Shared* s = new (made.addr) Shared;
  s->creatorPid = getpid();
  s->creatorStart = posix::ProcessStartTime(getpid());
  s->token = RandomToken();
  s->magic.store(kEventMagic, std::memory_order_release);
  ev.shm_ = s;
  ev.creator_ = true;
  ev.name_ = name;
  return ev;
}

NamedEvent NamedEvent::Open(const std::string& name) {
  NamedEvent ev;
  posix::ShmMap map = posix::OpenShm(EventShmName(name), sizeof(Shared));
  if (!map.addr) return ev;
  Shared* s = static_cast<Shared*>(map.addr);
  if (!Usable(s)) {
    posix::UnmapShm(map);
    return ev;
  }
  ev.shm_ = s;
  ev.seen_ = s->generation.load();
  ev.name_ = name;
  ev.checkedMs_ = posix::MonotonicMs();
  return ev;
}

NamedEvent::~NamedEvent() {
  if (!shm_) return;
  // A forked child that ends leaves its parent's event alone.
  if (creator_ && shm_->creatorPid == getpid()) {
    CloseForAll();
    std::string shm = EventShmName(name_);
    posix::InstanceLock lock(kEventsLock);
    posix::ShmMap current = posix::OpenShm(shm, sizeof(Shared));
    // Unless another creator has taken the name over since a CloseForAll.
    if (current.addr && static_cast<Shared*>(current.addr)->token == shm_->token) shm_unlink(shm.c_str());
    posix::UnmapShm(current);
  }
  posix::ShmMap map = MapOf(shm_);
  posix::UnmapShm(map);
}

NamedEvent::NamedEvent(NamedEvent&& other) noexcept
    : shm_(std::exchange(other.shm_, nullptr)),
      seen_(other.seen_),
      creator_(std::exchange(other.creator_, false)),
      name_(std::move(other.name_)),
      checkedMs_(other.checkedMs_) {}

NamedEvent& NamedEvent::operator=(NamedEvent&& other) noexcept {
  if (this != &other) {
    NamedEvent old(std::move(*this));  // released at the end of this scope
    shm_ = std::exchange(other.shm_, nullptr);
    seen_ = other.seen_;
    creator_ = std::exchange(other.creator_, false);
    name_ = std::move(other.name_);
    checkedMs_ = other.checkedMs_;
  }
  return *this;
}

void NamedEvent::Signal() {
  if (!shm_ || !creator_) return;
  shm_->generation.fetch_add(1);
  if (shm_->waiters.load() != 0) posix::FutexWakeAll(&shm_->generation);
}

void NamedEvent::CloseForAll() {
  if (!shm_ || !creator_) return;
  shm_->closed.store(1);
  shm_->generation.fetch_add(1);
  posix::FutexWakeAll(&shm_->generation);
}

WaitResult NamedEvent::Wait(uint32_t timeoutMs) {
  if (!shm_) return WaitResult::Failed;
  uint64_t start = posix::MonotonicMs();
  for (;;) {
    if (shm_->closed.load()) return WaitResult::Failed;
    uint32_t gen = shm_->generation.load();
    if (gen != static_cast<uint32_t>(seen_)) {
      seen_ = gen;
      return WaitResult::Signaled;
    }
    uint64_t now = posix::MonotonicMs();
    if (!creator_ && now - checkedMs_ >= kLivenessCheckMs) {
      if (!CreatorAlive(shm_)) return WaitResult::Failed;
      checkedMs_ = now;
    }
    uint64_t slice = creator_ ? kLivenessCheckMs : kLivenessCheckMs - (now - checkedMs_);
    if (timeoutMs != kInfinite) {
      if (now - start >= timeoutMs) return WaitResult::Timeout;
      slice = std::min<uint64_t>(slice, timeoutMs - (now - start));
    }
    shm_->waiters.fetch_add(1);
    if (shm_->generation.load() == gen && !shm_->closed.load()) {
      posix::FutexWait(&shm_->generation, gen, static_cast<uint32_t>(std::max<uint64_t>(slice, 1)));
    }
    shm_->waiters.fetch_sub(1);
  }
}

}  // namespace plat
