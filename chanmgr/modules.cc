#include "chanmgr/modules.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "chanmgr/lock.h"
#include "chanmgr/rows.h"
#include "platform/codepage.h"
#include "platform/process.h"

namespace chanmgr {

namespace {

// The start time of a process: true with *start 0 when it does not run (or is a zombie), false
// when /proc cannot tell (out of descriptors or memory).
bool ReadStartTime(int pid, uint64_t* start) {
  *start = 0;
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/%d/stat", pid);
  FILE* f = std::fopen(path, "r");
  if (!f) return errno == ENOENT || errno == ESRCH;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // The command name may hold spaces and parentheses: fields restart after the last ')'.
  const char* p = std::strrchr(buf, ')');
  if (!p) return true;
  char state = 0;
  unsigned long long value = 0;
  // After ')': state(3) ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime
  // stime cutime cstime priority nice threads itrealvalue starttime(22).
  if (std::sscanf(p + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d"
                         " %*d %llu", &state, &value) != 2) {
    return true;
  }
  // A zombie has ended; only its parent has not reaped it yet.
  *start = state == 'Z' || state == 'X' ? 0 : value;
  return true;
}

}  // namespace

uint64_t ProcessStartTime(int pid) {
  uint64_t start;
  ReadStartTime(pid, &start);
  return start;
}

bool ModuleAlive(const ModuleEntry& m) {
  if (!m.used) return false;
  if (kill(m.pid, 0) != 0 && errno != EPERM) return false;
  uint64_t start;
  // What cannot be told is taken as alive: a wrong "ended" would remove a live module's
  // variables. A module registered without its start time is told by its pid alone.
  if (!ReadStartTime(m.pid, &start)) return true;
  return m.startTime == 0 ? start != 0 : start == m.startTime;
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
  e.pid = getpid();
  e.startTime = ProcessStartTime(e.pid);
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
