#include "platform/process_mutex.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace plat {
namespace {

// The pthread mutex, then how many turns a taker that found it held lately needed before it
// could have it (shared by every process, as the holds are).
struct Storage {
  pthread_mutex_t native;
  std::atomic<int32_t> spins;
};

static_assert(sizeof(Storage) <= sizeof(ProcessMutex::storage));
static_assert(alignof(Storage) <= alignof(ProcessMutex));
static_assert(std::atomic<int32_t>::is_always_lock_free);

Storage* Of(ProcessMutex* m) { return reinterpret_cast<Storage*>(m->storage); }

MutexLock Result(int rc) {
  if (rc == 0) return MutexLock::Taken;
  return rc == EOWNERDEAD ? MutexLock::TakenFromDeadHolder : MutexLock::Failed;
}

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// A taker that finds the mutex held waits a few turns before it sleeps in the kernel: holds
// last well under a microsecond, a wake-up on a busy machine hundreds. The turns adapt to what
// takers needed lately (at most kMaxSpins, some 10 us), so that a holder that sleeps or is
// preempted costs its waiters little spinning.
constexpr int32_t kMaxSpins = 300;

bool SpinFor(Storage* s, int* rc) {
  int32_t estimate = s->spins.load(std::memory_order_relaxed);
  int32_t limit = estimate * 2 + 10 < kMaxSpins ? estimate * 2 + 10 : kMaxSpins;
  for (int32_t turn = 1; turn <= limit; ++turn) {
    Relax();
    // Only a mutex seen free is tried: trying writes its cache line, which the holder needs.
    if (__atomic_load_n(&s->native.__data.__lock, __ATOMIC_RELAXED) != 0) continue;
    int got = pthread_mutex_trylock(&s->native);
    if (got == EBUSY) continue;
    s->spins.store(estimate + (turn - estimate) / 8, std::memory_order_relaxed);
    *rc = got;
    return true;
  }
  s->spins.store(estimate + (limit - estimate) / 8, std::memory_order_relaxed);
  return false;
}

}  // namespace

bool InitProcessMutex(ProcessMutex* m) {
  Storage* s = Of(m);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
  bool ok = pthread_mutex_init(&s->native, &a) == 0;
  pthread_mutexattr_destroy(&a);
  new (&s->spins) std::atomic<int32_t>(0);
  return ok;
}

MutexLock LockProcessMutex(ProcessMutex* m) {
  Storage* s = Of(m);
  int rc = pthread_mutex_trylock(&s->native);
  if (rc != EBUSY) return Result(rc);
  // A dead holder's mutex is never seen free: the spin ends, and the lock below says so.
  if (SpinFor(s, &rc)) return Result(rc);
  return Result(pthread_mutex_lock(&s->native));
}

void MarkProcessMutexConsistent(ProcessMutex* m) { pthread_mutex_consistent(&Of(m)->native); }

void UnlockProcessMutex(ProcessMutex* m) { pthread_mutex_unlock(&Of(m)->native); }

}  // namespace plat
