// The purge of one recording, on a file already opened for exclusive reading and writing.
#pragma once
#include <functional>

#include "purge/random_file.h"

namespace purge {

enum PurgeResult : int {
  kRewriteFailed = -3,  // an I/O error after the rewrite began (the file keeps its "---" name)
  kNotExclusive = -2,   // could not be opened for exclusive reading and writing
  kNotRecording = -1,
  kNothingToPurge = 0,  // keep count 0, or a file the purge leaves alone
  kPurged = 1,
};

struct RewriteHooks {
  // Called once, before the first byte of the file changes; false leaves the file as it is.
  // Only kRewriteFailed after it means that bytes changed.
  std::function<bool()> beginRewrite = [] { return true; };
  // Called after each read and each write of the records.
  std::function<void()> pause = [] {};
};

// Reads the description at the header offset, decides, compacts the records in place, writes
// the description after the last record and the new header offset at 0, cuts the file there and
// syncs it. A file that has bytes beyond its last part, or that may not grow by what the wider
// 1.2 layout needs, is left as it is.
PurgeResult PurgeOpenFile(RandomFile& f, const RewriteHooks& hooks = {});

}  // namespace purge
