// In-place compaction of the sample records, restartable at any moment: each record of R values
// becomes its first K values followed by its last n values, chunk by chunk through one buffer,
// with the progress kept in the recording's spare bytes (purge_journal.h) as it goes.
//
// Record i moves from 4 + i*in to 4 + i*out (out < in). Once `done` records are at their new
// place and on disk, the bytes from 4 + done*out up to 4 + done*in held only records already
// moved: they are free; so are the sources of records whose new bytes are staged on disk. Each
// step writes only into free bytes and ends with one sync, which makes its bytes and the
// progress record that counts them durable together (the record's checks tell whether all of
// them arrived; if not, the previous record counts and the step is done again):
//   - the records staged by the step before go to their place, from their staging slot;
//   - as many records as fit in the free bytes move directly;
//   - when that was less than a staging slot (at the start of the file, where the free bytes are
//     few), the next records are compacted into the other staging slot: the next step writes
//     them over their own source.
// The free bytes grow by in - out per record moved, so each direct step moves about in/out times
// the records moved so far, and the staging slots carry the first ones: a file costs a few dozen
// syncs, not one per chunk.
#pragma once
#include <cstdint>
#include <functional>

#include "purge/purge_journal.h"
#include "purge/random_file.h"

namespace purge {

// The staging slots hold at most this many bytes each: large enough that the start of a file
// that loses little from each record costs few steps, small beside the file.
inline constexpr int64_t kStagingBytes = 4 << 20;

// Records per chunk for records of inBytes bytes.
int64_t ChunkRecords(int32_t inBytes);

// Moves the records from the committed progress p to the end, committing as it goes; on return
// every record is at its new place, on disk, and the last progress record says so. pause runs
// after each read and each write of the records. false on an I/O error (the progress on disk
// still tells the truth).
bool CompactRecords(RandomFile& f, const JournalHeader& h, Progress p, const std::function<void()>& pause);

}  // namespace purge
