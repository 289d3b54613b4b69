#include "chanmgr/table.h"

#include <mutex>
#include <new>
#include <vector>

#include "chanmgr/lock.h"
#include "chanmgr/modules.h"
#include "chanmgr/settings.h"
#include "platform/instance.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace chanmgr {
namespace {

uint64_t Align(uint64_t n) { return (n + 63) & ~uint64_t{63}; }

int TouchedWords(int maxVar) { return (maxVar + 63) / 64; }

struct Attachment {
  std::atomic<Table*> table{nullptr};
  std::mutex mutex;
  std::atomic<int> module{-1};
  bool noModule = false;
  bool attachedBefore = false;  // to a table that has closed since
  bool mayReattach = false;
};

// Constant-initialized: a signal handler may read it before the process ever used the table,
// without making anything (no allocation, no guard lock).
constinit Attachment g_attachment;

Attachment& Att() {
  static const bool forkHandlers = [] {
    // The child is a process of its own, with this one thread: it attaches and becomes a
    // module anew. Its lock is made anew rather than held across fork, which would take it
    // after the table lock when a thread forks under Access() (the reverse of AttachSlow).
    plat::OnForkInChild([] {
      Attachment& a = g_attachment;
      new (&a.mutex) std::mutex;
      a.table.store(nullptr);
      a.module = -1;
      a.attachedBefore = false;
      ForgetHeldLock();
    });
    return true;
  }();
  (void)forkHandlers;
  return g_attachment;
}

// Out of line: the calls' fast path (attached, table ready) is a few loads.
[[gnu::noinline, gnu::cold]] Table* AttachSlow() {
  Attachment& a = Att();
  std::lock_guard<std::mutex> guard(a.mutex);
  Table* t = a.table.load(std::memory_order_acquire);
  if (t && t->header->state.load(std::memory_order_acquire) == uint32_t(TableState::Ready)) return t;
  a.module = -1;
  // The indexes a process holds belong to the table it had: once that table closed, calls fail
  // rather than reach rows of a new table under old numbers.
  if (a.attachedBefore && !a.mayReattach) return nullptr;
  // Only a table of ours that no one else may use: another local user could otherwise plant
  // one that every program of the instance writes into.
  plat::SharedMapping map = plat::OpenSharedMemory(TableObjectName(), sizeof(Header));
  if (!map) return nullptr;
  auto* h = static_cast<Header*>(map.addr);
  // A table whose manager was killed is left behind: the next manager replaces it. A manager pid
  // that answers EPERM is another user's process, not our manager (unless the table is another
  // member's of the instance group, and the pid that member's).
  bool good = h->magic == kMagic && h->version == kLayoutVersion && h->totalSize == map.size &&
              h->state.load(std::memory_order_acquire) == uint32_t(TableState::Ready) &&
              plat::MakerRuns(map, h->managerPid);
  if (!good) {
    plat::UnmapSharedMemory(map);
    return nullptr;
  }
  // An earlier mapping stays mapped, and its view kept: another thread may still be inside a
  // call on it.
  static std::vector<Table*>* const earlier = new std::vector<Table*>;
  if (t) earlier->push_back(t);
  t = new Table(ViewTable(h));
  if (!a.noModule) a.module = RegisterModule(*t);
  a.table.store(t, std::memory_order_release);
  a.attachedBefore = true;
  return t;
}

}  // namespace

std::string TableObjectName() { return plat::ShmName("chanmgr.table"); }

uint64_t LayoutTable(Header& h, int maxVar) {
  uint32_t indexSize = 64;
  while (indexSize < 2u * static_cast<uint32_t>(maxVar)) indexSize *= 2;
  h.maxVar = maxVar;
  h.indexMask = indexSize - 1;
  h.rowsOffset = Align(sizeof(Header));
  h.localsOffset = Align(h.rowsOffset + sizeof(VarRecord) * uint64_t(maxVar));
  h.indexOffset = Align(h.localsOffset + sizeof(RowLocal) * uint64_t(maxVar));
  h.paramsOffset = Align(h.indexOffset + sizeof(IndexSlot) * uint64_t(indexSize));
  h.touchedOffset = Align(h.paramsOffset + sizeof(ParamSlot) * uint64_t(kParamSlots));
  h.totalSize = Align(h.touchedOffset + sizeof(uint64_t) * uint64_t(kMaxModules) * TouchedWords(maxVar));
  return h.totalSize;
}

Table ViewTable(Header* h) {
  auto* base = reinterpret_cast<char*>(h);
  return Table{h,
               reinterpret_cast<VarRecord*>(base + h->rowsOffset),
               reinterpret_cast<RowLocal*>(base + h->localsOffset),
               reinterpret_cast<IndexSlot*>(base + h->indexOffset),
               reinterpret_cast<ParamSlot*>(base + h->paramsOffset),
               h->maxVar,
               reinterpret_cast<uint64_t*>(base + h->touchedOffset),
               TouchedWords(h->maxVar)};
}

Table* Current() {
  // g_attachment itself: a table is only ever stored by AttachSlow, which went through Att().
  Table* t = g_attachment.table.load(std::memory_order_acquire);
  if (t && t->header->state.load(std::memory_order_relaxed) == uint32_t(TableState::Ready)) [[likely]] {
    return t;
  }
  return AttachSlow();
}

int MyModule() {
  Current();
  return g_attachment.module.load(std::memory_order_relaxed);
}

Table* CurrentIfAttached() { return g_attachment.table.load(std::memory_order_acquire); }

int MyModuleIfAttached() { return g_attachment.module.load(); }

void SetNoModule() { Att().noModule = true; }

void AllowReattach() {
  std::lock_guard<std::mutex> guard(Att().mutex);
  Att().mayReattach = true;
}

const SharedSettings& FallbackSettings() {
  static const SharedSettings s = ToShared(DefaultSettings());
  return s;
}

}  // namespace chanmgr
