// chanmgrd: the variable manager of one instance. Creates the table and the events, signals
// the events at their periods, advances ramps, sweeps the modules of ended processes and keeps
// the journal, until SIGTERM or SIGINT.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "chanmgr/journal.h"
#include "chanmgr/manager.h"
#include "chanmgr/modules.h"
#include "chanmgr/ramps.h"
#include "chanmgr/settings.h"
#include "platform/clock.h"
#include "platform/instance.h"
#include "platform/named_event.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

using namespace chanmgr;

namespace {

constexpr char kUsage[] =
    "Usage: chanmgrd [--config FILE]\n"
    "Runs the variable manager of the instance named by QR_INSTANCE (default \"default\") in\n"
    "the foreground until SIGTERM or SIGINT.\n"
    "  --config FILE  settings file (ini); default: Settings/chanmgrd.ini below the\n"
    "                 installation folder. Every key is optional.\n"
    "  --help         this text\n";

void MakeFolders(const Settings& s) {
  std::error_code ec;
  for (const std::string& p : s.paths) std::filesystem::create_directories(p, ec);
  std::filesystem::create_directories(std::filesystem::path(s.journal).parent_path(), ec);
}

struct Ticker {
  uint32_t period;
  uint32_t next;
  // true when due at now; the next deadline follows the period without bursts after a stall.
  bool Due(uint32_t now) {
    if (static_cast<int32_t>(now - next) < 0) return false;
    next += period;
    if (static_cast<int32_t>(now - next) >= 0) next = now + period;
    return true;
  }
  uint32_t Wait(uint32_t now) const {
    int32_t d = static_cast<int32_t>(next - now);
    return d > 0 ? static_cast<uint32_t>(d) : 0;
  }
};

// Repairs are made by whichever process took the lock from a dead owner; they are told here.
void ReportRepairs(const Header& h) {
  static uint32_t told = 0;
  uint32_t now = h.repairs;
  if (now == told) return;
  char line[120];
  std::snprintf(line, sizeof(line), "table repaired %u time(s): a process died holding its lock",
                now - told);
  JournalLine("warning", line, false);
  told = now;
}

// A manager without its journal would lose every report of the instance: it does not start.
bool JournalWritable(const std::string& file, std::string* error) {
  std::FILE* f = std::fopen(file.c_str(), "ae");
  if (!f) return (*error = std::strerror(errno)), false;
  std::fclose(f);
  return true;
}

int Run(const Settings& s, const std::string& settingsFile, plat::StopRequests& stop) {
  std::string error;
  Header* h = CreateTable(s, &error);
  if (!h) {
    std::fprintf(stderr, "chanmgrd: %s\n", error.c_str());
    return 1;
  }
  plat::NamedEvent events[3];
  const int numbers[3] = {500, 501, 100};
  for (int i = 0; i < 3; ++i) {
    char name[40];
    events[i] = plat::NamedEvent::Create(GetEventString(numbers[i], name));
    if (!events[i].Valid()) {
      std::fprintf(stderr, "chanmgrd: cannot create event %s\n", name);
      CloseTable(h);
      return 1;
    }
  }
  PublishTable(h);
  Table t = ViewTable(h);
  char line[200];
  std::snprintf(line, sizeof(line), "started: instance %s, MaxVar %d, periods %u/%u/%u ms",
                plat::InstanceName().c_str(), s.maxVar, s.period500, s.period501, s.period100);
  JournalLine("info", (line + (", settings " + settingsFile)).c_str(), false);

  uint32_t now = plat::timeGetTime();
  Ticker tick[3] = {{s.period500, now}, {s.period501, now}, {s.period100, now}};
  Ticker sweep{s.sweepPeriod, now};
  for (;;) {
    now = plat::timeGetTime();
    bool fast = false;
    for (int i = 0; i < 3; ++i) {
      if (!tick[i].Due(now)) continue;
      if (i == 2) fast = true;
      events[i].Signal();
    }
    if (fast) AdvanceRamps(t, WallMs());
    if (sweep.Due(now)) {
      ReportRepairs(*h);
      int gone = SweepDeadModules(t);
      if (gone > 0) {
        std::snprintf(line, sizeof(line), "%d variable(s) of ended modules removed", gone);
        JournalLine("info", line, false);
      }
      RotateJournal(s.journal, s.journalMaxKB);
    }
    uint32_t wait = sweep.Wait(now);
    for (const Ticker& k : tick) wait = std::min(wait, k.Wait(now));
    if (stop.Wait(wait)) break;
  }
  JournalLine("info", "ended", false);
  for (plat::NamedEvent& e : events) e.CloseForAll();
  CloseTable(h);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string config;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--config") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "chanmgrd: --config needs a FILE\n%s", kUsage);
        return 2;
      }
      config = argv[++i];
    } else {
      std::fprintf(stderr, "chanmgrd: unexpected argument '%s'\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  static plat::StopRequests stop;  // SIGTERM, SIGINT (and SIGHUP) end the manager
  SetNoModule();
  bool named = !config.empty();
  if (!named) config = DefaultSettings().paths[0] + "chanmgrd.ini";
  Settings s;
  std::string error;
  if (!ReadSettings(config, named, &s, &error)) {
    std::fprintf(stderr, "chanmgrd: %s\n", error.c_str());
    return 2;
  }
  // One manager per instance, whatever runtime folder each was started with (cron, another
  // session): the lock lives with the instance's shared memory. Held for the life of the process.
  static plat::InstanceSingleton one("chanmgrd.lock");
  if (!one.Held() && one.HolderPid() > 0) {
    std::fprintf(stderr,
                 "chanmgrd: the variable manager of instance \"%s\" already runs (pid %d); "
                 "not starting a second one\n",
                 plat::InstanceName().c_str(), one.HolderPid());
    return 1;
  }
  if (!one.Held()) {
    std::fprintf(stderr, "chanmgrd: cannot take the instance's manager lock: %s\n", one.Error().c_str());
    return 1;
  }
  MakeFolders(s);
  if (!JournalWritable(s.journal, &error)) {
    std::fprintf(stderr, "chanmgrd: cannot write the journal %s: %s\n", s.journal.c_str(), error.c_str());
    return 2;
  }
  return Run(s, std::filesystem::exists(config) ? config : config + " (absent: defaults)", stop);
}
