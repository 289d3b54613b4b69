// Row life: creating a variable in a free row, holds, and the variable going away. Callers hold
// the table lock; each function is one change of one row.
#pragma once
#include "chanmgr/name_index.h"
#include "chanmgr/table.h"

namespace chanmgr {

inline bool LiveRow(const Table& t, int r) {
  return r >= 0 && r < t.maxVar && t.locals[r].status == RowStatus::Live;
}
inline bool UsedRow(const Table& t, int r) {
  return r >= 0 && r < t.maxVar && t.locals[r].status != RowStatus::Free;
}

int HoldCount(const RowLocal& l);

// Recounts l.subscribed after a change of l.subs (a write without subscribers looks only at it).
void CountSubscribers(RowLocal& l);

// Notes that module m may leave a trace in row r; called before the trace is made.
inline void MarkTouched(Table& t, int r, int m) {
  if (m >= 0 && m < kMaxModules) t.touched[size_t(m) * t.touchedWords + r / 64] |= uint64_t{1} << (r % 64);
}

// Calls fn(r) for every row module m may have left a trace in, then forgets them all.
template <typename Fn>
void ForEachTouched(Table& t, int m, Fn fn) {
  uint64_t* bits = t.touched + size_t(m) * t.touchedWords;
  for (int w = 0; w < t.touchedWords; ++w) {
    for (uint64_t word = bits[w]; word != 0; word &= word - 1) fn(w * 64 + __builtin_ctzll(word));
  }
  for (int w = 0; w < t.touchedWords; ++w) bits[w] = 0;
}

// A new variable (state valid, value 0) with creator and, when holder >= 0, one hold of it.
// The row index, or kErrExists / kErrFull.
int CreateRow(Table& t, const NameKey& key, const char* name, int type, uint8_t creator, int holder);

// The variable goes away: out of the index, its record cleared apart from the pipe bits, which
// get the removed bit of every pipe instance. The row stays Gone while a module holds it.
void RemoveRow(Table& t, int r);

// Gives back one hold of module m; with dropIfCreator a creator's close removes the variable.
// false when m held none.
bool DropHold(Table& t, int r, int m, bool dropIfCreator);

// Clears every trace of the ended module m in row r; 1 when the variable went away with it.
int ForgetModuleInRow(Table& t, int r, int m);

}  // namespace chanmgr
