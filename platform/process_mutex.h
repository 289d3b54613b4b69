// A mutex that lives in shared memory and that the processes mapping it share. It is robust: a
// holder that dies (killed, crashed) leaves it to the next taker, who is told so and must make
// the data it guards whole before going on. Priority inheritance keeps a low-priority holder
// from stalling a real-time waiter.
#pragma once
#include <cstdint>

namespace plat {

// Opaque storage, placed in the shared memory itself.
struct alignas(8) ProcessMutex {
  unsigned char storage[48];
};

enum class MutexLock { Taken, TakenFromDeadHolder, Failed };

bool InitProcessMutex(ProcessMutex* m);
// After TakenFromDeadHolder the caller repairs what the mutex guards, then calls
// MarkProcessMutexConsistent, still holding it.
MutexLock LockProcessMutex(ProcessMutex* m);
void MarkProcessMutexConsistent(ProcessMutex* m);
void UnlockProcessMutex(ProcessMutex* m);

}  // namespace plat
