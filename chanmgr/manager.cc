#include "chanmgr/manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "chanmgr/lock.h"
#include "chanmgr/notify.h"
#include "chanmgr/ramps.h"
#include "chanmgr/rows.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace chanmgr {
namespace {

void InitRows(Table& t) {
  for (int r = 0; r < t.maxVar; ++r) t.locals[r].paramSlot = -1;
  for (uint32_t i = 0; i <= t.header->indexMask; ++i) t.index[i] = IndexSlot{-1, 0};
  t.header->freeRows = t.maxVar;
}

// A table left by a manager that was killed (the caller holds the instance's manager lock, so
// no other manager runs): its processes are told it is closed, so that they come over to the
// new one on their next call. Another user's object is neither used nor removed.
void CloseStaleTable(const std::string& name) {
  plat::SharedMapping map = plat::OpenSharedMemory(name, sizeof(Header));
  if (!map) return;
  auto* h = static_cast<Header*>(map.addr);
  if (h->magic == kMagic) h->state.store(uint32_t(TableState::Closed));
  plat::UnmapSharedMemory(map);
  plat::RemoveSharedMemory(name);
}

}  // namespace

Header* CreateTable(const Settings& s, std::string* error) {
  Header probe{};
  uint64_t size = LayoutTable(probe, s.maxVar);
  std::string name = TableObjectName();
  CloseStaleTable(name);
  plat::SharedMapping map = plat::CreateSharedMemory(name, size, error);
  if (!map) {
    *error = "cannot make the shared table: " + *error;
    return nullptr;
  }
  void* p = map.addr;
  auto* h = new (p) Header{};
  LayoutTable(*h, s.maxVar);
  h->magic = kMagic;
  h->version = kLayoutVersion;
  h->managerPid = plat::CurrentProcessId();
  h->settings = ToShared(s);
  if (!plat::InitProcessMutex(&h->mutex)) {
    *error = "cannot make the table lock";
    CloseTable(h);
    return nullptr;
  }
  Table t = ViewTable(h);
  InitRows(t);
  return h;
}

void PublishTable(Header* h) { h->state.store(uint32_t(TableState::Ready), std::memory_order_release); }

void CloseTable(Header* h) {
  h->state.store(uint32_t(TableState::Closed), std::memory_order_release);
  plat::RemoveSharedMemory(TableObjectName());
}

int AdvanceRamps(Table& t, uint64_t nowMs) {
  if (!t.header->rampsRunning) return 0;
  int moved = 0;
  int next = 0;
  while (next < t.maxVar) {
    Locked lock(&t);
    if (!lock) return moved;
    // Cleared before the walk: a ramp started meanwhile sets it again.
    if (next == 0) t.header->rampsRunning = 0;
    // A bounded stretch of rows and posts per hold of the lock keeps writers' waits short.
    int posted = 0;
    for (int end = std::min(next + 2048, t.maxVar); next < end && posted < 64; ++next) {
      VarRecord& v = t.rows[next];
      if (!Ramping(v) || !LiveRow(t, next)) continue;
      if (v.receiverMark != 0) continue;  // a gateway's copy: its source moves it
      bool notifies = (v.rampFlags & kRampNotifies) != 0;
      SaveRecord(t, next);
      AdvanceRamp(v, nowMs);
      Commit(t);
      if (Ramping(v)) t.header->rampsRunning = 1;
      ++moved;
      if (notifies) {
        NotifyChange(t, next, -1);
        ++posted;
      }
    }
  }
  return moved;
}

void RotateJournal(const std::string& file, int maxKB) {
  if (plat::GetFileSize(file) <= uint64_t(maxKB) * 1024) return;
  std::rename(file.c_str(), (file + ".1").c_str());
}

}  // namespace chanmgr
