// The table lock and the undo record. Every change of shared state runs under the lock and
// inside a change: Save* copies what is about to be modified, Commit drops the copy. A process
// that takes the lock from a dead owner (EOWNERDEAD) puts the saved copy back, rebuilds what is
// derived (the name index, the free count, the parameter pool) and only then goes on.
#pragma once
#include "chanmgr/table.h"
#include "platform/thread_queue.h"

namespace chanmgr {

// Takes the lock (nesting within a thread); false when it cannot be had.
bool LockTable(Table& t);
void UnlockTable(Table& t);

// In a forked child: the lock its parent's thread held is not the child's.
void ForgetHeldLock();

// Where posts made under the lock leave their receivers' wake-ups: they are given as the
// calling thread lets the lock go, so that no writer of the PC waits on the lock for them.
// nullptr when the thread does not hold the lock (the post then wakes at once).
plat::DeferredWakes* WakesAfterUnlock();

class Locked {
 public:
  explicit Locked(Table* t) : t_(t), ok_(t && LockTable(*t)) {}
  ~Locked() {
    if (ok_) UnlockTable(*t_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  explicit operator bool() const { return ok_; }

 private:
  Table* t_;
  bool ok_;
};

void SaveRow(Table& t, int row);
void SaveRecord(Table& t, int row);
void SaveNumber(Table& t, int row);
void SaveModule(Table& t, int module);
void Commit(Table& t);

// What a new owner does after a dead one.
void Repair(Table& t);

// Test hook: called between Save* and the modification, and again before the change is
// committed; lets a test stop a writer at either point.
extern void (*g_midChangeHook)();

}  // namespace chanmgr
