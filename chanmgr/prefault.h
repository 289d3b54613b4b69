// A process's first look at a page of the table faults it in (a short-lived reader such as a
// web request meets nothing but new pages). Under the lock, every fault would keep the PC's
// writers waiting: the calls first read, without the lock, a byte of each line they are about to
// look at (so of each page). Those reads may race with a writer; their values are never used,
// except a row number that is checked before it is followed.
#pragma once
#include <cstddef>

#include "chanmgr/name_index.h"
#include "chanmgr/table.h"

namespace chanmgr {

template <typename T>
__attribute__((no_sanitize("thread"))) inline T PeekUnlocked(const T& at) {
  return *static_cast<const volatile T*>(&at);
}

// What a read or write of row r's value looks at: its local state and subscriber count, its
// type and the value's first bytes (the lines the call uses anyway, no more).
inline void PrefaultRow(const Table& t, int r) {
  (void)PeekUnlocked(t.locals[r].status), (void)PeekUnlocked(t.locals[r].subscribed);
  const auto* v = reinterpret_cast<const char*>(&t.rows[r]);  // packed: its fields are unaligned
  (void)PeekUnlocked(v[offsetof(VarRecord, type)]), (void)PeekUnlocked(v[offsetof(VarRecord, value)]);
}

// The index slot where the look-up of key starts and the folded name of the row it names, which
// the look-up compares; that row (checked to be one), or -1.
inline int PrefaultName(const Table& t, const NameKey& key) {
  int32_t r = PeekUnlocked(t.index[key.hash & t.header->indexMask].row);
  if (r < 0 || r >= t.maxVar) return -1;
  (void)PeekUnlocked(t.locals[r].folded[0]), (void)PeekUnlocked(t.locals[r].folded[kMaxNameLength]);
  return r;
}

}  // namespace chanmgr
