// What makes a purge restartable.
//
// The journal, a file of its own beside the recording ("<name>.---.journal" while the recording
// is named "<name>.---"), is written and synced once, before the rewrite begins. It says what the
// rewrite is: the recording's size and header offset when the purge began, a check of its
// description as it was, the record widths and count, the staging size and the new description.
// Layout: a sealed header block at 0, the new description at 512.
//
// The progress lives in the recording itself, in spare bytes beyond what it holds before and
// after the purge (SpareAt on), so that one sync of the recording makes a step's records and the
// record that counts them durable together: two progress slots written in turn, then two
// staging slots. A progress record carries checks of the bytes it counts; a record whose bytes
// did not all reach the disk fails its checks, and the one before it, whose bytes were synced
// and never written over since, counts instead. The spare bytes go with the final cut.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "purge/random_file.h"

namespace purge {

// At most this many bytes of records are read at a time, whatever the file size: the one buffer
// of a purge.
inline constexpr int kChunkBytes = 256000;

uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);

// A fast 64-bit check of a byte stream fed in pieces of any size (the same bytes give the same
// value however they are cut): it tells a range written in full from one torn or partly lost.
class Check64 {
 public:
  void Add(const void* data, size_t n);
  uint64_t Value() const;

 private:
  void Blocks(const uint8_t* p, size_t blocks);
  uint64_t lanes_[4] = {0x243F6A8885A308D3u, 0x13198A2E03707344u, 0xA4093822299F31D0u, 0x082EFA98EC4E6C89u};
  uint8_t pending_[32] = {};
  size_t pendingBytes_ = 0;
  uint64_t total_ = 0;
};

struct Progress {
  uint64_t seq = 0;        // the latest one whose checks hold counts; 0: nothing moved yet
  int64_t from = 0;        // `done` of the progress before it
  int64_t done = 0;        // records at their new place and on disk
  uint64_t doneCheck = 0;  // of the new bytes of records from..done-1
  int64_t staged = 0;      // records after `done` whose new bytes are in staging slot seq % 2
  uint64_t stagedCheck = 0;
};

struct JournalHeader {
  int64_t fileSize = 0;         // the recording's size when the purge began
  int64_t headerOffset = 0;     // H: the records fill offsets 4 to H
  uint32_t descriptionCrc = 0;  // of the recording's bytes from H to fileSize as they were
  int32_t inBytes = 0;          // one record before the purge
  int32_t headBytes = 0;        // its leading bytes kept
  int32_t outBytes = 0;         // one record after the purge (its last outBytes - headBytes kept)
  int64_t recordCount = 0;
  int64_t chunkRecords = 0;          // records read or written at a time
  int64_t stagingRecords = 0;        // records per staging slot
  std::vector<uint8_t> description;  // the new description, written after the last record
  std::array<char, 3> nameEnd{};     // the last three characters of the recording's name

  int64_t NewHeaderOffset() const { return 4 + recordCount * outBytes; }
  int64_t NewEnd() const { return NewHeaderOffset() + static_cast<int64_t>(description.size()); }
  int64_t Source(int64_t record) const { return 4 + record * inBytes; }
  int64_t Target(int64_t record) const { return 4 + record * outBytes; }
  bool Shrinks() const { return outBytes < inBytes; }
  // Whether progress p has every record at its new place (always, when no record shrinks).
  bool RecordsDone(const Progress& p) const;

  // The spare bytes of the recording: beyond both its old and its new end.
  int64_t SpareAt() const;
  int64_t ProgressOffset(uint64_t seq) const;
  int64_t StagingOffset(uint64_t seq) const;
  int64_t SpareEnd() const;
};

// Writes a new journal: its header and the new description. Not synced.
bool WriteJournal(RandomFile& j, const JournalHeader& h);
// The header, false when it is missing, torn or not a journal.
bool ReadJournalHeader(RandomFile& j, JournalHeader& h);

// Writes p into its slot of the recording f. Not synced.
bool WriteProgress(RandomFile& f, const JournalHeader& h, const Progress& p);
// Where the rewrite of f stands: the latest progress record whose checks hold; without one,
// every record done when the new header offset is already at 0 (the spare bytes are cut only
// after it is on disk), else nothing done. false on a read error.
bool ReadLatestProgress(RandomFile& f, const JournalHeader& h, Progress& p);

// The check of bytes from..to of f, read through a buffer of at most a chunk.
bool CheckOfRange(RandomFile& f, int64_t from, int64_t to, uint64_t& check);

}  // namespace purge
