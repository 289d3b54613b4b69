// The journal that makes a purge restartable. It lives in a file of its own beside the recording
// ("<name>.---.journal" while the recording is named "<name>.---") and holds:
//   - what the rewrite is: the recording's size and header offset when the purge began, a check
//     of its description as it was, the record widths and count, and the new description;
//   - two progress slots, written in turn, each with a sequence number and a check, so that a
//     torn write of one leaves the other;
//   - two staging slots, one per progress slot, for the compacted bytes of a chunk that must be
//     written over records not yet moved.
// Layout: header block at 0, progress slots at 512 and 576, the new description at 4096, the
// staging slots after it on 4096-byte boundaries.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "purge/random_file.h"

namespace purge {

uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);

struct Progress {
  uint64_t seq = 0;     // the latest one counts
  int64_t done = 0;     // records at their new place and on disk
  int64_t staged = 0;   // records after `done` whose new bytes are in staging slot seq % 2
  uint32_t stagedCrc = 0;
};

struct JournalHeader {
  int64_t fileSize = 0;         // the recording's size when the purge began
  int64_t headerOffset = 0;     // H: the records fill offsets 4 to H
  uint32_t descriptionCrc = 0;  // of the recording's bytes from H to fileSize as they were
  int32_t inBytes = 0;          // one record before the purge
  int32_t headBytes = 0;        // its leading bytes kept
  int32_t outBytes = 0;         // one record after the purge (its last outBytes - headBytes kept)
  int64_t recordCount = 0;
  int64_t chunkRecords = 0;     // records per staging slot
  std::vector<uint8_t> description;  // the new description, written after the last record
  std::array<char, 3> nameEnd{};     // the last three characters of the recording's name

  int64_t NewHeaderOffset() const { return 4 + recordCount * outBytes; }
  int64_t NewEnd() const { return NewHeaderOffset() + static_cast<int64_t>(description.size()); }
  int64_t StagingBytes() const { return chunkRecords * outBytes; }
  // Whether progress p has every record at its new place (always, when no record shrinks).
  bool RecordsDone(const Progress& p) const;
};

// Writes a new journal: its header and the first progress record (nothing done). Not synced.
bool WriteJournal(RandomFile& j, const JournalHeader& h, const Progress& first);
// The header, false when it is missing, torn or not a journal.
bool ReadJournalHeader(RandomFile& j, JournalHeader& h);
// The latest progress record whose check (and whose staged bytes' check) holds; false when none.
bool ReadLatestProgress(RandomFile& j, const JournalHeader& h, Progress& p);

bool WriteProgress(RandomFile& j, const Progress& p);
int64_t StagingOffset(const JournalHeader& h, uint64_t seq);

}  // namespace purge
