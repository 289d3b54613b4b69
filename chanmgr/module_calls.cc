// The calls on modules: the calling process's own entry, and the operator's view of all.
#include <cstring>

#include "chanmgr/chanmgr.h"
#include "chanmgr/lock.h"
#include "chanmgr/modules.h"
#include "chanmgr/rows.h"
#include "platform/thread_queue.h"

using namespace chanmgr;

namespace {

// Runs fn on module id's entry under the lock, as one change when `change`.
template <typename Fn>
bool OnModule(int id, bool change, Fn fn) {
  Table* t = Current();
  if (!t || id < 0 || id >= kMaxModules) return false;
  Locked lock(t);
  if (!lock || !t->header->modules[id].used) return false;
  if (change) SaveModule(*t, id);
  bool ok = fn(t->header->modules[id]);
  if (change) Commit(*t);
  return ok;
}

template <typename Fn>
bool OnMyModule(Fn fn) {
  return OnModule(MyModule(), true, [&](ModuleEntry& m) {
    fn(m);
    return true;
  });
}

}  // namespace

int GetIdModule() { return MyModule(); }

void UseTableWithoutModule() { SetNoModule(); }

const char* GetModuleName(int id) {
  thread_local char name[40];
  name[0] = 0;
  OnModule(id, false, [](ModuleEntry& m) {
    std::memcpy(name, m.name, sizeof(name));
    name[sizeof(name) - 1] = 0;
    return true;
  });
  return name;
}

bool SetIdThreadMsg(uint32_t threadId) {
  return OnMyModule([&](ModuleEntry& m) { m.threadId = threadId; });
}

bool SetNumSession(int session) {
  return OnMyModule([&](ModuleEntry& m) { m.session = session; });
}

bool SetEtatLoad(bool loaded) {
  return OnMyModule([&](ModuleEntry& m) { m.loaded = loaded ? 1 : 0; });
}

bool SetFlags(uint32_t flags) {
  return OnMyModule([&](ModuleEntry& m) { m.flags = flags; });
}

bool TestForFreeMyself() {
  return OnModule(MyModule(), false, [](ModuleEntry& m) { return m.released != 0; });
}

int FreeVar() {
  Table* t = Current();
  if (!t) return kErrNoTable;
  std::string name = GetModuleName(MyModule());
  return name.empty() ? 0 : SweepDeadModules(*t, name.c_str());
}

bool ReleaseModule(int id) {
  return OnModule(id, true, [](ModuleEntry& m) {
    m.released = 1;
    return true;
  });
}

bool PostModuleMessage(int id, uint32_t message) {
  uint32_t tid = 0;
  OnModule(id, false, [&](ModuleEntry& m) {
    tid = m.threadId;
    return true;
  });
  return tid != 0 && plat::PostThreadMessage(tid, message, 0, 0);
}

bool GetModuleInfo(int id, ModuleInfo* out) {
  if (!out) return false;
  Table* t = Current();
  return OnModule(id, false, [&](ModuleEntry& m) {
    if (!ModuleAlive(m)) return false;  // ended, not yet swept
    *out = ModuleInfo{};
    std::memcpy(out->name, m.name, sizeof(out->name));
    out->name[sizeof(out->name) - 1] = 0;
    out->pid = m.pid;
    out->flags = m.flags;
    out->session = m.session;
    out->threadId = m.threadId;
    out->loaded = m.loaded != 0;
    out->released = m.released != 0;
    for (int r = 0; r < t->maxVar; ++r) {
      out->created += LiveRow(*t, r) && t->locals[r].creator == id;
    }
    return true;
  });
}
