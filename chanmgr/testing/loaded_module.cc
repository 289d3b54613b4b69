#include "chanmgr/testing/loaded_module.h"

#include "chanmgr/chanmgr.h"
#include "platform/testing/wait.h"

namespace chanmgr_testing {

int LoadedModule(int pid, const std::function<bool()>& running, int timeoutMs) {
  int found = -1;
  plat::testing::WaitUntil(
      [&] {
        for (int id = 0; id < kMaxModules; ++id) {
          ModuleInfo m{};
          if (GetModuleInfo(id, &m) && m.pid == pid && m.loaded) found = id;
        }
        return found >= 0 || !running();
      },
      timeoutMs);
  return found;
}

}  // namespace chanmgr_testing
