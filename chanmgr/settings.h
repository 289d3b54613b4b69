// chanmgrd's settings file (ini, every key optional). Also the defaults a process uses when no
// manager runs.
#pragma once
#include <cstdint>
#include <string>

#include "chanmgr/table.h"

namespace chanmgr {

struct Settings {
  int maxVar = 16384;           // 128 equipment x 96 mirrors = 12 288, plus the PC's own variables
  uint32_t period500 = 500;     // driver cycle, ms
  uint32_t period501 = 500;     // network tick, ms
  uint32_t period100 = 100;     // fast tick, ms; ramps advance at it
  uint32_t sweepPeriod = 1000;  // dead-module sweep, ms
  std::string paths[4];         // kinds 0, 2, 3, 7, each ending in '/'
  std::string language = "FR";
  int lcid = 1036;
  std::string appName = "Quorrel";
  int session = 1;
  std::string journal;      // journal file
  int journalMaxKB = 1024;  // the journal is renamed to <file>.1 beyond this size
};

// The four path kinds, in the order of Settings::paths.
constexpr int kPathKinds[4] = {0, 2, 3, 7};

// Defaults: paths and the journal (<instance>.journal in Journal/) below the installation
// folder, the folder above the program's own folder.
Settings DefaultSettings();

// Reads the file over the defaults. An absent file gives the defaults unless mustExist (a file
// the operator named). false, with *error naming the file (and the key and value), for a file
// that is a folder, unreadable or not text, and for a number that is not wholly a whole number
// within its key's range: a typo never starts a manager on settings nobody asked for.
bool ReadSettings(const std::string& file, bool mustExist, Settings* out, std::string* error);

SharedSettings ToShared(const Settings& s);

}  // namespace chanmgr
