#include "purge/purge_file.h"

#include "purge/cycle_file.h"
#include "purge/purge_rules.h"
#include "purge/record_compaction.h"

namespace purge {

PurgeResult PurgeOpenFile(RandomFile& f, const RewriteHooks& hooks) {
  int32_t h;
  std::array<uint8_t, kHeaderSize> header;
  CycleFile c;
  int64_t end;
  if (!ReadHeaderAt(f, h, header) || !HeaderIsRecording(header) || !ReadCycleFile(f, h, c, end))
    return kNotRecording;
  PurgePlan plan;
  if (PlanPurge(c, h, plan) != Decision::kPurge || end != f.Size()) return kNothingToPurge;

  ApplyPurge(c, plan);
  const std::vector<uint8_t> tail = SerializeCycleFile(c);
  const int64_t newHeaderOffset = 4 + plan.recordCount * 2 * plan.NewWidth();
  const int64_t newEnd = newHeaderOffset + static_cast<int64_t>(tail.size());
  // Reserving space already changes the file's times and blocks: only once the rewrite is on.
  if (!hooks.beginRewrite() || !f.Reserve(newEnd)) return kNothingToPurge;

  // The description is rewritten before the header offset points at it.
  int64_t recordsEnd;
  uint8_t offsetBytes[4];
  PutI32(offsetBytes, static_cast<int32_t>(newHeaderOffset));
  if (!CompactRecords(f, plan, hooks.pause, recordsEnd) ||
      !f.WriteAt(recordsEnd, tail.data(), tail.size()) ||
      !f.WriteAt(0, offsetBytes, sizeof offsetBytes) || !f.Truncate(newEnd) || !f.Sync())
    return kRewriteFailed;
  return kPurged;
}

}  // namespace purge
