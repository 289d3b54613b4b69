// In-place compaction of the sample records, restartable at any moment: each record of R values
// becomes its first K values followed by its last n values, chunk by chunk through one buffer,
// with the progress committed to the journal (purge_journal.h) as it goes.
//
// Record i moves from 4 + i*in to 4 + i*out (out < in). Once `done` records are at their new
// place and on disk, the bytes from 4 + done*out up to 4 + done*in held only records already
// moved: they are free. Two kinds of step follow from that, and neither ever writes over bytes
// that a restart from the last committed progress would still read:
//   - a direct step moves as many records as fit in the free bytes (never more than fit, so the
//     source of every record not yet committed stays as it was), then syncs the recording and
//     commits the new count;
//   - while the free bytes are fewer than one chunk (at the start of the file), a staged step
//     writes the chunk's compacted bytes to a staging slot of the journal with a progress record
//     naming them, syncs the journal, and only then writes them in place, over their own source:
//     a restart writes them again from the journal.
// The free bytes grow by in - out per record moved, so after a few staged chunks each direct
// step moves about in/out times the records moved so far: a file costs a few syncs, not one per
// chunk.
#pragma once
#include <cstdint>
#include <functional>

#include "purge/purge_journal.h"
#include "purge/random_file.h"

namespace purge {

// At most this many bytes of whole records are read at a time, whatever the file size.
inline constexpr int kChunkBytes = 256000;

// Records per chunk for records of inBytes bytes.
int64_t ChunkRecords(int32_t inBytes);

// Moves the records from the committed progress p to the end, committing as it goes; on return
// every record is at its new place, on disk, and the journal says so. pause runs after each read
// and each write of the records. false on an I/O error (the journal still tells the truth).
bool CompactRecords(RandomFile& f, RandomFile& journal, const JournalHeader& h, Progress p,
                    const std::function<void()>& pause);

}  // namespace purge
