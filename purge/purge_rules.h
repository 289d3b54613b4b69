// What the purge takes out of a recording, decided from its description alone, and the changes
// to the description that go with it. The sample records are compacted apart (record_compaction.h).
#pragma once
#include <cstdint>

#include "purge/cycle_layout.h"

namespace purge {

// The working set the purge handles; a file beyond it is left as it is.
inline constexpr int kMaxChannels = 128;
inline constexpr int kMaxLogicChannels = 32;
inline constexpr int kMaxViews = 4;
inline constexpr int kMaxRecordWidth = 2047;

struct PurgePlan {
  int keep = 0;          // K: leading analog channels the user keeps
  int sampled = 0;       // S: leading analog channels sampled in the records
  int removed = 0;       // S - K
  int logicSampled = 0;  // logic channels sampled in the records
  bool purgeLogic = false;
  int keptLogicWords = 0;  // words of logic bits kept at the end of each record
  int recordWidth = 0;     // R, values per record before the purge
  int64_t recordCount = 0;
  int NewWidth() const { return keep + keptLogicWords; }
};

enum class Decision {
  kNothingToPurge,  // keep count 0: the file is already purged or never was to be
  kLeaveAlone,      // outside the working set or not laid out as the purge expects
  kPurge,
};

// headerOffset is H: the records fill offsets 4 to H. A file is left alone when it has more
// than 128 analog channels, 32 logic channels or 4 views, an axis index above 3, a keep count
// above the number of leading sampled channels, a sampled channel after an unsampled one (or,
// when the logic channels go, a sampled logic channel after an unsampled one), records that are
// not whole, or when K plus the kept logic words exceed the record width.
Decision PlanPurge(const CycleFile& c, int64_t headerOffset, PurgePlan& plan);

// Takes the purged channels out of the description: channel entries K to S-1 with their settings
// in every view, unused axes switched off, channel indexes renumbered, the sampled logic
// channels when they go (display orders reset), record width K + n, keep count and logic flag 0.
void ApplyPurge(CycleFile& c, const PurgePlan& plan);

}  // namespace purge
