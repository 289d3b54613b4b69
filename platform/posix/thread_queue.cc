// Thread queues: one shared-memory ring per thread, named after its TID.
//
// Posters serialise on a robust process-shared mutex and move the ring's head last, so a poster
// killed at any point leaves a consistent ring and the next poster just takes the lock over. The
// owner thread alone takes messages, lock-free. TIDs are reused, so a ring also carries an owner
// lock that its thread holds for its whole life: the kernel marks a robust mutex when its holder
// dies, which tells a live ring from the stale one of a killed process, cheaply on every post.
#include "platform/thread_queue.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/instance.h"
#include "platform/posix/instance_shm.h"

namespace plat {
namespace {

using posix::ShmMap;

constexpr uint32_t kRingMagic = 0x31515251;  // "QRQ1"
constexpr uint32_t kNoTimeout = 0xFFFFFFFFu;
constexpr const char* kQueuesLock = "queues.lock";

struct Slot {
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

struct Ring {
  std::atomic<uint32_t> magic;  // stored last: the ring is complete
  int32_t ownerPid;
  uint32_t ownerTid;
  uint64_t ownerStart;
  pthread_mutex_t ownerLock;  // held by the owner thread while it lives
  pthread_mutex_t postLock;   // serialises posters, closers and liveness checks
  std::atomic<uint32_t> closed;
  std::atomic<uint32_t> dead;  // the owner is gone (set under postLock)
  alignas(64) std::atomic<uint64_t> head;  // next slot to fill
  std::atomic<uint32_t> wake;              // futex word: bumped by every post and close
  std::atomic<uint32_t> sleeping;          // the owner waits (or is about to) on wake
  alignas(64) std::atomic<uint64_t> tail;  // next slot to take
  Slot slots[kQueueCapacity];
};

std::string QueueName(ThreadId tid) { return ShmName("q." + std::to_string(tid)); }

void InitRobustMutex(pthread_mutex_t* m) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
}

// A holder that died mid-post left the ring consistent (head moves last): just take over.
bool LockPosts(Ring* r) {
  int rc = pthread_mutex_lock(&r->postLock);
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&r->postLock);
    return true;
  }
  return rc == 0;
}

// For looks that may skip a busy ring (pruning, sweeping): a poster stopped while it holds the
// lock must not hold them up.
bool TryLockPosts(Ring* r) {
  int rc = pthread_mutex_trylock(&r->postLock);
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&r->postLock);
    return true;
  }
  return rc == 0;
}

// Under postLock. The owner lock is busy exactly while the owner thread lives.
bool OwnerAlive(Ring* r) {
  if (r->dead.load()) return false;
  int rc = pthread_mutex_trylock(&r->ownerLock);
  if (rc == EBUSY || rc == EDEADLK) return true;
  // Released without being made consistent, a dead owner's lock stays unrecoverable: dead for good.
  if (rc == 0 || rc == EOWNERDEAD) pthread_mutex_unlock(&r->ownerLock);
  r->dead.store(1);
  return false;
}

void Bump(Ring* r, bool everyone) {
  r->wake.fetch_add(1);
  if (r->sleeping.load() != 0) {
    everyone ? posix::FutexWakeAll(&r->wake) : posix::FutexWakeOne(&r->wake);
  }
}

Ring* AsRing(const ShmMap& map) { return static_cast<Ring*>(map.addr); }

// Removes the name of a dead ring, unless a new thread of the same TID has made a new one since.
// Callers hold the queues lock, under which rings are made.
void RemoveIfStill(const std::string& name, const ShmMap& map) {
  if (posix::NamesObject(name, map)) shm_unlink(name.c_str());
}

// Rings of other threads this process posts to, mapped once.
struct Peer {
  Peer(const ShmMap& m, ThreadId t) : map(m), tid(t) {}
  ~Peer() { posix::UnmapShm(map); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ShmMap map;
  ThreadId tid;
};

class PeerCache {
 public:
  std::shared_ptr<Peer> Find(ThreadId tid) {
    std::lock_guard<std::mutex> guard(mu_);
    if (auto it = peers_.find(tid); it != peers_.end() && !AsRing(it->second->map)->dead.load()) {
      return it->second;
    }
    ShmMap map = posix::OpenShm(QueueName(tid), sizeof(Ring));
    if (!map.addr) return nullptr;
    if (AsRing(map)->magic.load(std::memory_order_acquire) != kRingMagic || AsRing(map)->ownerTid != tid) {
      posix::UnmapShm(map);
      return nullptr;
    }
    PruneDead();
    auto peer = std::make_shared<Peer>(map, tid);
    peers_[tid] = peer;
    return peer;
  }

  // Forgets a ring found dead and removes its stale object.
  void Drop(const std::shared_ptr<Peer>& peer) {
    {
      std::lock_guard<std::mutex> guard(mu_);
      if (auto it = peers_.find(peer->tid); it != peers_.end() && it->second == peer) peers_.erase(it);
    }
    posix::InstanceLock lock(kQueuesLock);
    RemoveIfStill(QueueName(peer->tid), peer->map);
  }

  void LockForFork() { mu_.lock(); }
  void UnlockAfterFork() { mu_.unlock(); }

 private:
  // Keeps the mappings of ended threads from piling up in a long-running poster. A busy ring
  // is kept until a later look.
  void PruneDead() {
    for (auto it = peers_.begin(); it != peers_.end();) {
      Ring* r = AsRing(it->second->map);
      bool alive = true;
      if (TryLockPosts(r)) {
        alive = OwnerAlive(r);
        pthread_mutex_unlock(&r->postLock);
      }
      it = alive ? std::next(it) : peers_.erase(it);
    }
  }

  std::mutex mu_;
  std::unordered_map<ThreadId, std::shared_ptr<Peer>> peers_;
};

PeerCache& Peers() {
  static PeerCache* cache = new PeerCache;  // never destroyed: threads may post during exit
  return *cache;
}

// Runs op on thread tid's ring under its post lock, if the thread lives and has a queue. A
// ring found dead may be a cached one whose TID a new thread has taken since: the name is
// looked up once more.
template <class Op>
bool WithLiveRing(ThreadId tid, Op op) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::shared_ptr<Peer> peer = Peers().Find(tid);
    if (!peer) return false;
    Ring* r = AsRing(peer->map);
    if (!LockPosts(r)) return false;
    bool alive = OwnerAlive(r);
    bool done;
    if constexpr (std::is_invocable_v<Op, Ring*, const std::shared_ptr<Peer>&>) {
      done = alive && op(r, peer);
    } else {
      done = alive && op(r);
    }
    pthread_mutex_unlock(&r->postLock);
    if (alive) return done;
    Peers().Drop(peer);
  }
  return false;
}

// Removes the stale rings that killed processes left behind (once per process, when its first
// queue is made). Under the queues lock, so no ring is half made meanwhile.
void SweepStaleRings() {
  std::string prefix = QueueName(0);
  prefix = prefix.substr(1, prefix.size() - 2);  // "qr.<instance>.q."
  DIR* dir = opendir("/dev/shm");
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    std::string file = e->d_name;
    if (file.compare(0, prefix.size(), prefix) != 0) continue;
    std::string name = "/" + file;
    ShmMap map = posix::OpenShm(name, sizeof(Ring));
    if (!map.addr) continue;
    Ring* r = AsRing(map);
    bool stale = r->magic.load(std::memory_order_acquire) != kRingMagic;
    if (!stale && TryLockPosts(r)) {  // a busy ring is left to the posts that find it dead
      stale = !OwnerAlive(r);
      pthread_mutex_unlock(&r->postLock);
    }
    if (stale) RemoveIfStill(name, map);
    posix::UnmapShm(map);
  }
  closedir(dir);
}

// gettid() is a system call: the id is kept per thread, and forgotten by a forked child.
thread_local ThreadId tTid = 0;
// Whether this process has swept yet; a forked child is a process of its own.
std::atomic<bool> gSwept{false};

// The threads of this process that have a ring, so that an end through ExitProcess (no thread
// destructors run) can remove the rings.
constexpr int kRememberedRings = 256;
std::atomic<ThreadId> gOwnRings[kRememberedRings];

void RememberRing(ThreadId tid) {
  for (auto& slot : gOwnRings) {
    ThreadId empty = 0;
    if (slot.compare_exchange_strong(empty, tid)) return;
  }
}

void ForgetRing(ThreadId tid) {
  for (auto& slot : gOwnRings) {
    ThreadId mine = tid;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

void ForkPrepare() { Peers().LockForFork(); }
void ForkParent() { Peers().UnlockAfterFork(); }
void ForkChild() {
  tTid = 0;
  gSwept.store(false);
  for (auto& slot : gOwnRings) slot.store(0);  // the parent's threads' rings are not ours
  Peers().UnlockAfterFork();
}
[[maybe_unused]] const bool kForkHandlers = pthread_atfork(ForkPrepare, ForkParent, ForkChild) == 0;

// The calling thread's own ring; removed when the thread ends.
struct OwnQueue {
  ShmMap map;
  ThreadId tid = 0;

  ~OwnQueue() { Remove(); }

  Ring* Get() {
    ThreadId self = GetCurrentThreadId();
    // A forked child inherits the mapping of its parent thread's ring, not the ring.
    if (map.addr && tid != self) posix::UnmapShm(map);
    if (!map.addr) Make(self);
    return AsRing(map);
  }

  void Make(ThreadId self) {
    posix::InstanceLock lock(kQueuesLock);
    if (!gSwept.exchange(true)) SweepStaleRings();
    std::string name = QueueName(self);
    shm_unlink(name.c_str());  // any ring of our TID is a dead thread's
    ShmMap made = posix::CreateShm(name, sizeof(Ring));
    if (!made.addr) return;
    Ring* r = new (made.addr) Ring;
    InitRobustMutex(&r->ownerLock);
    InitRobustMutex(&r->postLock);
    pthread_mutex_lock(&r->ownerLock);
    r->ownerPid = getpid();
    r->ownerTid = self;
    r->ownerStart = posix::ProcessStartTime(getpid());
    r->magic.store(kRingMagic, std::memory_order_release);
    map = made;
    tid = self;
    RememberRing(self);
  }

  void Remove() {
    if (!map.addr || tid != GetCurrentThreadId()) return;
    Ring* r = AsRing(map);
    if (LockPosts(r)) {
      r->dead.store(1);
      r->closed.store(1);
      pthread_mutex_unlock(&r->postLock);
    }
    if (posix::NamesObject(QueueName(tid), map)) shm_unlink(QueueName(tid).c_str());
    ForgetRing(tid);
    pthread_mutex_unlock(&r->ownerLock);  // before unmapping: it is on this thread's robust list
    posix::UnmapShm(map);
  }
};

thread_local OwnQueue tOwn;

Ring* OwnRing() { return tOwn.Get(); }

bool Take(Ring* r, Msg* out, bool remove) {
  uint64_t t = r->tail.load(std::memory_order_relaxed);
  if (t == r->head.load()) return false;
  const Slot& s = r->slots[t % kQueueCapacity];
  *out = Msg{s.message, s.wParam, s.lParam};
  if (remove) r->tail.store(t + 1, std::memory_order_release);
  return true;
}

void WaitForPost(Ring* r, uint32_t ms) {
  r->sleeping.store(1);
  uint32_t seen = r->wake.load();
  if (r->tail.load(std::memory_order_relaxed) == r->head.load() && !r->closed.load()) {
    posix::FutexWait(&r->wake, seen, ms);
  }
  r->sleeping.store(0);
}

}  // namespace

ThreadId GetCurrentThreadId() {
  if (tTid == 0) tTid = static_cast<ThreadId>(gettid());
  return tTid;
}

bool EnsureMessageQueue() { return OwnRing() != nullptr; }

bool PostThreadMessage(ThreadId tid, uint32_t message, uint64_t wParam, int64_t lParam) {
  return PostThreadMessage(tid, message, wParam, lParam, nullptr);
}

bool PostThreadMessage(ThreadId tid, uint32_t message, uint64_t wParam, int64_t lParam, DeferredWakes* wakes) {
  if (message == 0) return false;
  return WithLiveRing(tid, [&](Ring* r, const std::shared_ptr<Peer>& peer) {
    uint64_t head = r->head.load(std::memory_order_relaxed);
    if (r->closed.load() || head - r->tail.load(std::memory_order_acquire) >= kQueueCapacity) return false;
    r->slots[head % kQueueCapacity] = Slot{message, wParam, lParam};
    r->head.store(head + 1);
    if (!wakes) {
      Bump(r, false);
    } else {
      // The count moves now, so that a receiver about to sleep does not; only the system call
      // for one already asleep waits.
      r->wake.fetch_add(1);
      if (r->sleeping.load() != 0) wakes->pending_.emplace_back(peer, &r->wake);
    }
    return true;
  });
}

void DeferredWakes::Wake() {
  for (auto& [mapping, word] : pending_) posix::FutexWakeOne(word);
  pending_.clear();
}

int GetMessage(Msg* out) { return GetMessageTimeout(out, kNoTimeout); }

void RemoveOwnMessageQueues() {
  for (auto& slot : gOwnRings) {
    ThreadId tid = slot.exchange(0);
    // The thread still runs (it would have forgotten its ring otherwise): its TID is ours.
    if (tid != 0) shm_unlink(QueueName(tid).c_str());
  }
}

int GetMessageTimeout(Msg* out, uint32_t timeoutMs) {
  Ring* r = OwnRing();
  if (!r) return -1;
  uint64_t deadline = posix::MonotonicMs() + timeoutMs;
  for (;;) {
    // Posts end before the close (both under postLock): once closed is seen, Take sees them all.
    bool closed = r->closed.load(std::memory_order_acquire);
    if (Take(r, out, true)) return static_cast<int>(out->message);
    if (closed) return 0;
    uint32_t left = posix::kWaitForever;
    if (timeoutMs != kNoTimeout) {
      uint64_t now = posix::MonotonicMs();
      if (now >= deadline) return -2;
      left = static_cast<uint32_t>(deadline - now);
    }
    WaitForPost(r, left);
  }
}

bool PeekMessage(Msg* out, bool remove) {
  Ring* r = OwnRing();
  return r && Take(r, out, remove);
}

bool CloseMessageQueue(ThreadId tid) {
  return WithLiveRing(tid, [](Ring* r) {
    r->closed.store(1);
    Bump(r, true);
    return true;
  });
}

int PendingMessages(ThreadId tid) {
  int n = -1;
  WithLiveRing(tid, [&](Ring* r) {
    n = static_cast<int>(r->head.load() - r->tail.load());
    return true;
  });
  return n;
}

}  // namespace plat
