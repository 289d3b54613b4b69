#include "platform/process_mutex.h"

#include <pthread.h>

#include <cerrno>

namespace plat {
namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(ProcessMutex::storage));
static_assert(alignof(pthread_mutex_t) <= alignof(ProcessMutex));

pthread_mutex_t* Native(ProcessMutex* m) { return reinterpret_cast<pthread_mutex_t*>(m->storage); }

}  // namespace

bool InitProcessMutex(ProcessMutex* m) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
  bool ok = pthread_mutex_init(Native(m), &a) == 0;
  pthread_mutexattr_destroy(&a);
  return ok;
}

MutexLock LockProcessMutex(ProcessMutex* m) {
  int rc = pthread_mutex_lock(Native(m));
  if (rc == 0) return MutexLock::Taken;
  return rc == EOWNERDEAD ? MutexLock::TakenFromDeadHolder : MutexLock::Failed;
}

void MarkProcessMutexConsistent(ProcessMutex* m) { pthread_mutex_consistent(Native(m)); }

void UnlockProcessMutex(ProcessMutex* m) { pthread_mutex_unlock(Native(m)); }

}  // namespace plat
