#include "chanmgr/rows.h"

#include <cstring>

#include "chanmgr/lock.h"

namespace chanmgr {
namespace {

bool PipeBitsClear(const VarRecord& v) { return v.removedBits == 0 && v.renamedBits == 0; }

// A free row; one whose pipe bits are clear comes first, so that a gateway client still learns
// of the removal that left them.
int FindFreeRow(Table& t) {
  if (t.header->freeRows <= 0) return -1;
  int fallback = -1;
  int start = t.header->allocHint;
  for (int n = 0; n < t.maxVar; ++n) {
    int r = (start + n) % t.maxVar;
    if (t.locals[r].status != RowStatus::Free) continue;
    if (PipeBitsClear(t.rows[r])) return r;
    if (fallback < 0) fallback = r;
  }
  return fallback;
}

void FreeIfUnheld(Table& t, int r) {
  RowLocal& l = t.locals[r];
  if (l.status == RowStatus::Gone && HoldCount(l) == 0) {
    l.status = RowStatus::Free;
    ++t.header->freeRows;
  }
}

}  // namespace

int HoldCount(const RowLocal& l) {
  int n = 0;
  for (uint16_t h : l.holds) n += h != 0;
  return n;
}

void CountSubscribers(RowLocal& l) {
  int n = 0;
  for (const Subscriber& s : l.subs) n += s.threadId != 0;
  l.subscribed = static_cast<uint8_t>(n);
}

int CreateRow(Table& t, const NameKey& key, const char* name, int type, uint8_t creator, int holder) {
  if (IndexFind(t, key) >= 0) return kErrExists;
  int r = FindFreeRow(t);
  if (r < 0) return kErrFull;
  MarkTouched(t, r, creator);
  MarkTouched(t, r, holder);
  SaveRow(t, r);
  VarRecord& v = t.rows[r];
  RowLocal& l = t.locals[r];
  uint8_t removed = v.removedBits, renamed = v.renamedBits;
  std::memset(&v, 0, sizeof(v));
  std::strncpy(v.name, name, kMaxNameLength);
  v.type = type;
  v.state = kValid;
  v.receiverByte = 1;
  v.removedBits = removed;
  v.renamedBits = renamed;
  uint32_t generation = l.generation + 1;
  l = RowLocal{};
  l.status = RowStatus::Live;
  l.creator = creator;
  l.paramSlot = -1;
  l.generation = generation;
  v.wordA = v.wordB = generation;
  std::memcpy(l.folded, key.folded, sizeof(l.folded));
  l.nameHash = key.hash;
  if (holder >= 0) l.holds[holder] = 1;
  IndexInsert(t, r);
  --t.header->freeRows;
  t.header->allocHint = (r + 1) % t.maxVar;
  Commit(t);
  return r;
}

void RemoveRow(Table& t, int r) {
  if (!LiveRow(t, r)) return;
  SaveRow(t, r);
  IndexErase(t, r);
  VarRecord& v = t.rows[r];
  uint8_t removed = v.removedBits | kAllPipeInstances;
  std::memset(&v, 0, sizeof(v));
  v.removedBits = removed;  // a pending rename is no longer news: the variable is gone
  RowLocal& l = t.locals[r];
  int slot = l.paramSlot;
  l.status = RowStatus::Gone;
  l.creator = kNoCreator;
  l.locked = 0;
  l.paramsNew = 0;
  l.paramSlot = -1;
  std::memset(l.folded, 0, sizeof(l.folded));
  l.nameHash = 0;
  std::memset(l.subs, 0, sizeof(l.subs));
  l.subscribed = 0;
  FreeIfUnheld(t, r);
  Commit(t);
  // The pool slot of parameters left waiting is free once no row names it.
  if (slot >= 0 && slot < kParamSlots) t.params[slot].used = 0;
}

bool DropHold(Table& t, int r, int m, bool dropIfCreator) {
  if (!UsedRow(t, r) || m < 0 || m >= kMaxModules || t.locals[r].holds[m] == 0) return false;
  SaveRow(t, r);
  RowLocal& l = t.locals[r];
  --l.holds[m];
  bool drop = dropIfCreator && l.status == RowStatus::Live && l.creator == m;
  FreeIfUnheld(t, r);
  Commit(t);
  if (drop) RemoveRow(t, r);
  return true;
}

int ForgetModuleInRow(Table& t, int r, int m) {
  RowLocal& l = t.locals[r];
  if (l.status == RowStatus::Free) return 0;
  bool touched = l.holds[m] != 0 || l.creator == m;
  for (const Subscriber& s : l.subs) touched |= s.threadId != 0 && s.module == m;
  if (!touched) return 0;
  SaveRow(t, r);
  l.holds[m] = 0;
  for (Subscriber& s : l.subs) {
    if (s.threadId != 0 && s.module == m) s = Subscriber{};
  }
  CountSubscribers(l);
  bool drop = l.status == RowStatus::Live && l.creator == m;
  FreeIfUnheld(t, r);
  Commit(t);
  if (drop) RemoveRow(t, r);
  return drop ? 1 : 0;
}

}  // namespace chanmgr
