#include "chanmgr/modules.h"

#include <cstring>
#include <optional>
#include <string>

#include "chanmgr/lock.h"
#include "chanmgr/rows.h"
#include "platform/codepage.h"
#include "platform/process.h"

namespace chanmgr {

bool ModuleAlive(const ModuleEntry& m) {
  if (!m.used) return false;
  if (!plat::ProcessMayRun(m.pid)) return false;
  // What cannot be told is taken as alive: a wrong "ended" would remove a live module's
  // variables. A module registered without its start time is told by its pid alone.
  std::optional<uint64_t> start = plat::ProcessStartTime(m.pid);
  if (!start) return true;
  return m.startTime == 0 ? *start != 0 : *start == m.startTime;
}

namespace {

int FreeEntry(const Table& t) {
  for (int m = 0; m < kMaxModules; ++m) {
    if (!t.header->modules[m].used) return m;
  }
  return -1;
}

// Takes every trace of module m out of the rows, then frees its entry. Each row is its own
// change, so that a sweep cut short is finished by the next one.
int DropModule(Table& t, int m) {
  int removed = 0;
  // Only the rows it touched: a sweep costs what the ended module used, not the table's size.
  ForEachTouched(t, m, [&](int r) { removed += ForgetModuleInRow(t, r, m); });
  SaveModule(t, m);
  t.header->modules[m] = ModuleEntry{};
  Commit(t);
  return removed;
}

bool NameMatches(const char* a, const char* b) { return plat::Cp1252EqualNoCase(a, b); }

// The smallest session number no namesake holds (the ended ones were swept just before): two
// instances started together each get their own, and a restarted first instance takes its
// number back while the second one runs.
int FreeSession(const Table& t, const char* name) {
  uint64_t taken = 0;
  for (const ModuleEntry& m : t.header->modules) {
    if (m.used && m.session >= 0 && m.session < 64 && NameMatches(m.name, name)) taken |= uint64_t{1} << m.session;
  }
  int s = 0;
  while (s < 63 && ((taken >> s) & 1)) ++s;
  return s;
}

}  // namespace

int SweepDeadModules(Table& t, const char* name) {
  // Whether a process runs is asked outside the lock (it reads /proc); an entry is dropped only
  // if it still holds the process that was found ended.
  ModuleEntry seen[kMaxModules];
  {
    Locked lock(&t);
    if (!lock) return 0;
    std::memcpy(seen, t.header->modules, sizeof(seen));
  }
  bool ended[kMaxModules] = {};
  bool any = false;
  for (int m = 0; m < kMaxModules; ++m) {
    const ModuleEntry& e = seen[m];
    ended[m] = e.used && (!name || NameMatches(e.name, name)) && !ModuleAlive(e);
    any |= ended[m];
  }
  if (!any) return 0;
  Locked lock(&t);
  if (!lock) return 0;
  int removed = 0;
  for (int m = 0; m < kMaxModules; ++m) {
    const ModuleEntry& e = t.header->modules[m];
    if (ended[m] && e.used && e.pid == seen[m].pid && e.startTime == seen[m].startTime) {
      removed += DropModule(t, m);
    }
  }
  return removed;
}

int RegisterModule(Table& t) {
  ModuleEntry e{};
  e.used = 1;
  e.pid = plat::CurrentProcessId();
  e.startTime = plat::ProcessStartTime(e.pid).value_or(0);
  std::string name = plat::ModuleBaseName();
  std::memcpy(e.name, name.data(), std::min(name.size(), sizeof(e.name) - 1));
  Locked lock(&t);
  if (!lock) return -1;
  // An earlier instance of this program that ended leaves now, before this one takes its
  // session number or makes variables under the same names.
  SweepDeadModules(t, e.name);
  int m = FreeEntry(t);
  if (m < 0) {
    SweepDeadModules(t);
    m = FreeEntry(t);
  }
  if (m < 0) return -1;
  e.session = FreeSession(t, e.name);
  SaveModule(t, m);
  t.header->modules[m] = e;
  Commit(t);
  return m;
}

}  // namespace chanmgr
