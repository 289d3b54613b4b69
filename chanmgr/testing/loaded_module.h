// A module started by a test, found in the table once it has said it is loaded.
#pragma once
#include <functional>

namespace chanmgr_testing {

// The module id of process pid once its module is loaded; -1 when timeoutMs passed first, or
// as soon as running() turns false (a program that ended never loads).
int LoadedModule(int pid, const std::function<bool()>& running, int timeoutMs);

}  // namespace chanmgr_testing
