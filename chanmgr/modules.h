// Modules: the processes that use the table. A process gets an entry on its first call; an
// entry whose process has ended is swept with everything it left (holds, subscriptions, the
// variables it created).
#pragma once
#include "chanmgr/table.h"

namespace chanmgr {

// Gives the calling process an entry (sweeping dead ones when all are taken); -1 when none is
// free.
int RegisterModule(Table& t);

// true while the process of a used entry runs (same pid and same start time).
bool ModuleAlive(const ModuleEntry& m);

// Sweeps every used entry whose process ended (only those named `name` when not null, compared
// without case). Gives the number of variables that went away. Takes the lock.
int SweepDeadModules(Table& t, const char* name = nullptr);

}  // namespace chanmgr
