// Change messages: collected under the table lock, posted after it is given back, so that a
// full or vanished queue never holds the table.
#pragma once
#include <cstdint>

#include "chanmgr/table.h"

namespace chanmgr {

struct Posts {
  int count = 0;
  uint32_t threads[kMaxSubscribers];
};

inline bool HasSubscribers(const RowLocal& l) {
  for (const Subscriber& s : l.subs) {
    if (s.threadId != 0) return true;
  }
  return false;
}

// The subscribers of row r that hear a write by module writer (-1: a write by the manager).
void CollectPosts(const RowLocal& l, int writer, Posts* out);

// Posts 1026 to each: wParam the index, lParam the 32 bits of the value.
void SendPosts(const Posts& posts, int index, uint32_t bits);

// The bits a change message carries for row v: the float's bits, 0 for a text.
uint32_t MessageBits(const VarRecord& v);

}  // namespace chanmgr
