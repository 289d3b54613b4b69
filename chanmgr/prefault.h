// A process's first look at a page of the table faults it in (a short-lived reader such as a
// web request meets nothing but new pages). Under the lock, every fault would keep the PC's
// writers waiting: the calls first read one byte of each page they are about to use, without
// the lock. Those reads may race with a writer; their values are never used, except a row
// number that is checked before it is followed.
#pragma once
#include "chanmgr/name_index.h"
#include "chanmgr/table.h"

namespace chanmgr {

template <typename T>
__attribute__((no_sanitize("thread"))) inline T PeekUnlocked(const T& at) {
  return *static_cast<const volatile T*>(&at);
}

// The pages of row r's record and local data (each may straddle two).
inline void PrefaultRow(const Table& t, int r) {
  const auto* v = reinterpret_cast<const char*>(&t.rows[r]);
  const auto* l = reinterpret_cast<const char*>(&t.locals[r]);
  (void)PeekUnlocked(v[0]), (void)PeekUnlocked(v[sizeof(VarRecord) - 1]);
  (void)PeekUnlocked(l[0]), (void)PeekUnlocked(l[sizeof(RowLocal) - 1]);
}

// The index slot where the look-up of key starts, and the row it names.
inline void PrefaultName(const Table& t, const NameKey& key) {
  int32_t r = PeekUnlocked(t.index[key.hash & t.header->indexMask].row);
  if (r >= 0 && r < t.maxVar) PrefaultRow(t, r);
}

}  // namespace chanmgr
