// In-place compaction of the sample records: each record of R values becomes its first K values
// followed by its last n values, chunk by chunk through one buffer.
#pragma once
#include <cstdint>
#include <functional>

#include "purge/purge_rules.h"
#include "purge/random_file.h"

namespace purge {

// At most this many bytes of whole records are read at a time, whatever the file size.
inline constexpr int kChunkBytes = 256000;

// Compacts plan.recordCount records starting at offset 4. The write position never overtakes the
// read position (K + n <= R), so a chunk is always read before the bytes it covers are written.
// pause runs after each read and each write so that the recorders keep the processor. end gets
// the offset just after the last compacted record. Records that keep every value are not
// rewritten.
bool CompactRecords(RandomFile& f, const PurgePlan& plan, const std::function<void()>& pause,
                    int64_t& end);

}  // namespace purge
