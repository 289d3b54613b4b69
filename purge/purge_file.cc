#include "purge/purge_file.h"

#include <algorithm>
#include <vector>

#include "purge/cycle_file.h"
#include "purge/purge_journal.h"
#include "purge/purge_rules.h"
#include "purge/record_compaction.h"

namespace purge {
namespace {

// The check of bytes from..to of f, read through a chunk-sized buffer.
bool CrcOfRange(RandomFile& f, int64_t from, int64_t to, uint32_t& crc) {
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(kChunkBytes, to - from)));
  crc = 0;
  for (int64_t at = from; at < to;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), to - at));
    if (!f.ReadAt(at, buf.data(), n)) return false;
    crc = Crc32(buf.data(), n, crc);
    at += static_cast<int64_t>(n);
  }
  return true;
}

JournalHeader Describe(const PurgePlan& plan, int64_t h, int64_t end, std::vector<uint8_t> tail) {
  JournalHeader j;
  j.fileSize = end;
  j.headerOffset = h;
  j.inBytes = 2 * plan.recordWidth;
  j.headBytes = 2 * plan.keep;
  j.outBytes = 2 * plan.NewWidth();
  j.recordCount = plan.recordCount;
  j.chunkRecords = ChunkRecords(j.inBytes);
  j.description = std::move(tail);
  return j;
}

// From a committed progress to the purged file: the records, then the description after them
// and the header offset that points at it, then the cut. Each last step can be done again.
bool Rewrite(RandomFile& f, RandomFile& journal, const JournalHeader& h, const Progress& p,
             const std::function<void()>& pause) {
  if (!CompactRecords(f, journal, h, p, pause)) return false;
  uint8_t offsetBytes[4];
  PutI32(offsetBytes, static_cast<int32_t>(h.NewHeaderOffset()));
  if (!f.WriteAt(h.NewHeaderOffset(), h.description.data(), h.description.size()) ||
      !f.WriteAt(0, offsetBytes, sizeof offsetBytes) || !f.Sync())
    return false;
  pause();
  if (!f.Truncate(h.NewEnd()) || !f.Sync()) return false;
  pause();
  return true;
}

// Whether f is still the file the journal was written for, as far as the progress tells:
// while records remain to move nothing from H on has changed; afterwards only the size is known.
bool StillTheSameFile(RandomFile& f, const JournalHeader& h, const Progress& p) {
  const int64_t size = f.Size();
  if (h.RecordsDone(p))
    return size >= std::min(h.fileSize, h.NewEnd()) && size <= std::max(h.fileSize, h.NewEnd());
  int32_t offset;
  std::array<uint8_t, kHeaderSize> header;
  uint32_t crc;
  return size == h.fileSize && ReadHeaderAt(f, offset, header) && offset == h.headerOffset &&
         CrcOfRange(f, h.headerOffset, h.fileSize, crc) && crc == h.descriptionCrc;
}

bool ReserveSpace(RandomFile& f, const JournalHeader& h) {
  return f.Reserve(std::max(h.fileSize, h.NewEnd()));
}

}  // namespace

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
  JournalHeader jh = Describe(plan, h, end, SerializeCycleFile(c));
  jh.nameEnd = hooks.nameEnd;
  if (!CrcOfRange(f, h, end, jh.descriptionCrc)) return kNotRecording;
  MemoryFile inMemory;
  RandomFile* journal = hooks.openJournal ? hooks.openJournal() : &inMemory;
  const Progress first{1, jh.inBytes == jh.outBytes ? jh.recordCount : 0, 0, 0};
  // The journal is on disk before anything else changes: a file that has no valid journal was
  // never touched.
  // Reserving space already changes the file's times and blocks: only once the rewrite is on.
  if (!journal || !WriteJournal(*journal, jh, first) || !journal->Sync() ||
      !hooks.beginRewrite() || !ReserveSpace(f, jh))
    return kNothingToPurge;
  return Rewrite(f, *journal, jh, first, hooks.pause) ? kPurged : kRewriteFailed;
}

PurgeResult ResumeOpenFile(RandomFile& f, RandomFile& journal, const std::function<void()>& pause,
                           std::array<char, 3>& nameEnd) {
  JournalHeader h;
  Progress p;
  if (!ReadJournalHeader(journal, h) || !ReadLatestProgress(journal, h, p)) return kJournalDamaged;
  if (!StillTheSameFile(f, h, p)) return kChangedSince;
  nameEnd = h.nameEnd;
  if (!ReserveSpace(f, h)) return kRewriteFailed;
  return Rewrite(f, journal, h, p, pause) ? kPurged : kRewriteFailed;
}

}  // namespace purge
