// Thread message queues that other processes of the same instance can post to: the stand-in for
// PostThreadMessage / GetMessage / PeekMessage on a thread without windows.
//
// A thread id is the Linux TID. A thread's queue is a ring of kQueueCapacity messages in a
// shared-memory object of the instance (owner-only permissions), created by the thread's first
// GetMessage/PeekMessage (or EnsureMessageQueue) and removed when the thread ends. Waiting uses a
// futex on the ring, so a post from any process wakes the reader at once. TIDs are reused: the
// ring knows whether its owner thread still lives, so a post to a thread that ended or whose
// process was killed fails (and the stale ring is removed) instead of landing in it.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace plat {

using ThreadId = uint32_t;

struct Msg {
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

// At least the Windows limit of pending messages per thread.
constexpr uint32_t kQueueCapacity = 10000;

// The calling thread's id (its TID).
ThreadId GetCurrentThreadId();

// Creates the calling thread's queue now (what a PeekMessage at thread start does on Windows),
// so that posts made before the first GetMessage are kept. Returns false if it cannot be made.
bool EnsureMessageQueue();

// Posts to thread tid of any process of the instance. Message 0 is refused. false: the thread has no queue (never made
// one, ended, or its process died), the queue is closed, or it is full (the post never blocks).
bool PostThreadMessage(ThreadId tid, uint32_t message, uint64_t wParam, int64_t lParam);

// The wake-ups of posts made while the caller holds a lock of its own, given once it has let the
// lock go (Wake, or the destructor): the messages keep the order of the posts, and no other
// thread waits on that lock for the system call that wakes a receiver.
class DeferredWakes {
 public:
  DeferredWakes() = default;
  ~DeferredWakes() { Wake(); }
  DeferredWakes(const DeferredWakes&) = delete;
  DeferredWakes& operator=(const DeferredWakes&) = delete;
  void Wake();
  bool Empty() const { return pending_.empty(); }

 private:
  friend bool PostThreadMessage(ThreadId, uint32_t, uint64_t, int64_t, DeferredWakes*);
  // The receiver's mapping (kept until the wake) and its wake word.
  std::vector<std::pair<std::shared_ptr<void>, std::atomic<uint32_t>*>> pending_;
};

// PostThreadMessage whose wake-up of a sleeping receiver waits in *wakes (a receiver that is
// not asleep yet sees the message at once).
bool PostThreadMessage(ThreadId tid, uint32_t message, uint64_t wParam, int64_t lParam, DeferredWakes* wakes);

// Waits for the next message of the calling thread's queue, in the order posted. Returns the
// message number (non-zero); 0 once the queue is closed and the messages posted before the close
// have been taken (as WM_QUIT comes after the pending messages); -1 when the queue cannot be made.
int GetMessage(Msg* out);

// Like GetMessage with a time-out in ms (0xFFFFFFFF: none): 0 closed, -1 failure, -2 time-out,
// else the message.
int GetMessageTimeout(Msg* out, uint32_t timeoutMs);

// Looks at the next message without waiting: true and *out filled when there is one; it is taken
// off the queue when remove is true.
bool PeekMessage(Msg* out, bool remove);

// Closes the queue of thread tid (any thread of the instance may do it): its GetMessage returns
// 0 and later posts fail. Returns false when tid has no queue.
bool CloseMessageQueue(ThreadId tid);

// Removes the queues of this process's running threads (posts to them fail from then on), for a
// process that ends without its threads ending first (ExitProcess).
void RemoveOwnMessageQueues();

// Number of messages waiting in thread tid's queue, or -1 when it has none.
int PendingMessages(ThreadId tid);

}  // namespace plat
