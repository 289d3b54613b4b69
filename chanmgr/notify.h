// Change messages. They are queued under the table lock, so that the messages of two writes
// arrive in the order of the writes (a driver that applies lParam ends on the value the
// variable kept); a sleeping receiver is woken once the writer has let the lock go, so that a
// subscriber never makes another writer wait for its wake-up. A post never blocks: a full
// queue loses its message at once.
#pragma once
#include <cstdint>

#include "chanmgr/table.h"

namespace chanmgr {

// Posts 1026 for row r (wParam the index, lParam the value's bits) to every subscriber that
// hears a write by module writer (-1: a write by the manager). A subscriber whose thread has
// ended is dropped. Under the lock, outside any change.
void NotifyChange(Table& t, int r, int writer);

// Drops the subscribers of row r whose thread has ended; true when one was dropped. Under the
// lock, outside any change.
bool DropEndedSubscribers(Table& t, int r);

}  // namespace chanmgr
