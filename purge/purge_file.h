// The purge of one recording, on a file already opened for exclusive reading and writing, with
// its journal (purge_journal.h): begun, or finished after an interruption.
#pragma once
#include <array>
#include <functional>

#include "purge/random_file.h"
#include "purge/record_compaction.h"

namespace purge {

enum PurgeResult : int {
  kNameTaken = -9,          // purged, but the recording's own name is taken: left as "---"
  kChangedSince = -8,       // changed since its purge was interrupted: left as it is
  kJournalDamaged = -7,     // its journal is torn or not one: left as it is
  kNoJournal = -6,          // a "---" file without a journal: left as it is
  kLeaseNotAllowed = -5,    // not the file's owner: it cannot be held exclusively
  kLeasesUnsupported = -4,  // the file system cannot hold a file exclusively
  kRewriteFailed = -3,      // an I/O error after the rewrite began (the journal can finish it)
  kNotExclusive = -2,       // could not be opened for exclusive reading and writing
  kNotRecording = -1,
  kNothingToPurge = 0,  // keep count 0, or a file the purge leaves alone
  kPurged = 1,
};

struct RewriteHooks {
  // The journal of this purge, created empty, or null: the file is left as it is. Without one
  // the journal is kept in memory (a purge that cannot be finished after a crash).
  std::function<RandomFile*()> openJournal;
  // Called once, when the journal is on disk and before the first byte of the file changes;
  // false leaves the file as it is. Only kRewriteFailed after it means that bytes changed.
  std::function<bool()> beginRewrite = [] { return true; };
  // Called after each read and each write of the records, and between the last steps.
  std::function<void()> pause = [] {};
  // The size of each of the two staging slots in the recording's spare bytes.
  int64_t stagingBytes = kStagingBytes;
  // The last three characters of the recording's name, kept in the journal for a restart.
  std::array<char, 3> nameEnd{'c', 'y', 'c'};
};

// Reads the description at the header offset, decides, writes the journal, compacts the records
// in place, writes the description after the last record and the new header offset at 0, cuts
// the file there and syncs it. A file that has bytes beyond its last part, or that may not grow
// by what the wider 1.2 layout needs, is left as it is.
PurgeResult PurgeOpenFile(RandomFile& f, const RewriteHooks& hooks = {});

// Finishes the purge that journal describes: kPurged (the file is then byte for byte what an
// uninterrupted purge gives, and nameEnd receives the name's last three characters),
// kJournalDamaged or kChangedSince (the file was not touched), or kRewriteFailed.
PurgeResult ResumeOpenFile(RandomFile& f, RandomFile& journal, const std::function<void()>& pause,
                           std::array<char, 3>& nameEnd);

}  // namespace purge
