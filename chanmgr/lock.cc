#include "chanmgr/lock.h"

#include <cstring>

#include "chanmgr/name_index.h"
#include "chanmgr/rows.h"

namespace chanmgr {

void (*g_midChangeHook)() = nullptr;

namespace {

thread_local int t_depth = 0;
thread_local plat::DeferredWakes t_wakes;
// Set once a post under the lock may have left a wake-up in t_wakes: the unlock of a write
// without subscribers then need not look at them.
thread_local bool t_wakesAsked = false;

void MarkParts(Table& t, uint32_t part) {
  t.header->undo.parts.store(t.header->undo.parts.load(std::memory_order_relaxed) | part,
                             std::memory_order_release);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (g_midChangeHook) g_midChangeHook();
}

void RecountDerived(Table& t) {
  int free = 0;
  for (int r = 0; r < t.maxVar; ++r) {
    free += t.locals[r].status == RowStatus::Free;
    CountSubscribers(t.locals[r]);
  }
  t.header->freeRows = free;
  for (int s = 0; s < kParamSlots; ++s) t.params[s].used = 0;
  for (int r = 0; r < t.maxVar; ++r) {
    int s = t.locals[r].paramSlot;
    if (s >= kParamSlots) t.locals[r].paramSlot = s = -1;
    if (s >= 0) t.params[s].used = 1;
  }
}

}  // namespace

bool LockTable(Table& t) {
  if (t_depth++ > 0) return true;
  plat::MutexLock got = plat::LockProcessMutex(&t.header->mutex);
  if (got == plat::MutexLock::TakenFromDeadHolder) {
    Repair(t);
    plat::MarkProcessMutexConsistent(&t.header->mutex);
  }
  if (got == plat::MutexLock::Failed) {
    --t_depth;
    return false;
  }
  return true;
}

void UnlockTable(Table& t) {
  // A Release() without Access() must not leave the count below zero: the next lock taken would
  // then never be given back, and every process of the instance would wait for it.
  if (t_depth == 0) return;
  if (--t_depth == 0) {
    plat::UnlockProcessMutex(&t.header->mutex);
    if (t_wakesAsked) {
      t_wakesAsked = false;
      t_wakes.Wake();
    }
  }
}

plat::DeferredWakes* WakesAfterUnlock() {
  if (t_depth == 0) return nullptr;
  t_wakesAsked = true;
  return &t_wakes;
}

void ForgetHeldLock() { t_depth = 0; }

void SaveRow(Table& t, int row) {
  Undo& u = t.header->undo;
  u.row = row;
  std::memcpy(&u.record, &t.rows[row], sizeof(VarRecord));
  u.local = t.locals[row];
  MarkParts(t, kUndoRow);
}

void SaveRecord(Table& t, int row) {
  Undo& u = t.header->undo;
  u.row = row;
  std::memcpy(&u.record, &t.rows[row], sizeof(VarRecord));
  MarkParts(t, kUndoRecord);
}

void SaveNumber(Table& t, int row) {
  Undo& u = t.header->undo;
  u.row = row;
  const char* r = reinterpret_cast<const char*>(&t.rows[row]);
  std::memcpy(u.numberHead, r + kNumberHeadAt, kNumberHeadSize);
  std::memcpy(u.ramp, r + kRampAt, kRampSize);
  MarkParts(t, kUndoNumber);
}

void SaveModule(Table& t, int module) {
  Undo& u = t.header->undo;
  u.module = module;
  u.moduleEntry = t.header->modules[module];
  MarkParts(t, kUndoModule);
}

void Commit(Table& t) {
  if (g_midChangeHook) g_midChangeHook();  // the change is whole but not yet committed
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t.header->undo.parts.store(0, std::memory_order_release);
}

void Repair(Table& t) {
  Undo& u = t.header->undo;
  uint32_t parts = u.parts.load(std::memory_order_acquire);
  if (parts) ++t.header->undone;
  if ((parts & (kUndoRow | kUndoRecord)) && u.row >= 0 && u.row < t.maxVar) {
    std::memcpy(&t.rows[u.row], &u.record, sizeof(VarRecord));
    if (parts & kUndoRow) t.locals[u.row] = u.local;
  }
  if ((parts & kUndoNumber) && u.row >= 0 && u.row < t.maxVar) {
    char* r = reinterpret_cast<char*>(&t.rows[u.row]);
    std::memcpy(r + kNumberHeadAt, u.numberHead, kNumberHeadSize);
    std::memcpy(r + kRampAt, u.ramp, kRampSize);
  }
  if ((parts & kUndoModule) && u.module >= 0 && u.module < kMaxModules) {
    t.header->modules[u.module] = u.moduleEntry;
  }
  Commit(t);
  IndexRebuild(t);
  RecountDerived(t);
  ++t.header->repairs;
}

}  // namespace chanmgr
