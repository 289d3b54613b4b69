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

JournalHeader Describe(const PurgePlan& plan, int64_t h, int64_t end, std::vector<uint8_t> tail,
                       int64_t stagingBytes) {
  JournalHeader j;
  j.fileSize = end;
  j.headerOffset = h;
  j.inBytes = 2 * plan.recordWidth;
  j.headBytes = 2 * plan.keep;
  j.outBytes = 2 * plan.NewWidth();
  j.recordCount = plan.recordCount;
  j.chunkRecords = ChunkRecords(j.inBytes);
  // No larger than the records need: a small file gets small spare bytes.
  j.stagingRecords = std::clamp<int64_t>(stagingBytes / j.outBytes, 1, std::max<int64_t>(1, j.recordCount));
  j.description = std::move(tail);
  return j;
}

// From a committed progress to the purged file: the records, then the description after them
// and the header offset that points at it, then the cut. Each last step can be done again. The
// cut also takes the spare bytes that held the progress: it waits until the new header offset,
// which then tells that every record is done, is on disk.
bool Rewrite(RandomFile& f, const JournalHeader& h, const Progress& p, const std::function<void()>& pause) {
  if (!CompactRecords(f, h, p, pause)) return false;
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

// The file's size while it is rewritten: its own, or up to the end of the spare bytes in use.
int64_t LargestSize(const JournalHeader& h) {
  return h.Shrinks() ? h.SpareEnd() : std::max(h.fileSize, h.NewEnd());
}

// Whether f is still the file the journal was written for, as far as the progress tells:
// while records remain to move nothing from H to the old end has changed; afterwards only the
// size is known.
bool StillTheSameFile(RandomFile& f, const JournalHeader& h, const Progress& p) {
  const int64_t size = f.Size();
  if (h.RecordsDone(p)) return size >= std::min(h.fileSize, h.NewEnd()) && size <= LargestSize(h);
  int32_t offset;
  std::array<uint8_t, kHeaderSize> header;
  uint32_t crc;
  return size >= h.fileSize && size <= LargestSize(h) && ReadHeaderAt(f, offset, header) &&
         offset == h.headerOffset && CrcOfRange(f, h.headerOffset, h.fileSize, crc) &&
         crc == h.descriptionCrc;
}

bool ReserveSpace(RandomFile& f, const JournalHeader& h) { return f.Reserve(LargestSize(h)); }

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
  JournalHeader jh = Describe(plan, h, end, SerializeCycleFile(c), hooks.stagingBytes);
  jh.nameEnd = hooks.nameEnd;
  if (!CrcOfRange(f, h, end, jh.descriptionCrc)) return kNotRecording;
  MemoryFile inMemory;
  RandomFile* journal = hooks.openJournal ? hooks.openJournal() : &inMemory;
  // The journal is on disk before anything else changes: a file that has no valid journal was
  // never touched.
  // Reserving space already changes the file's times and blocks: only once the rewrite is on.
  if (!journal || !WriteJournal(*journal, jh) || !journal->Sync() || !hooks.beginRewrite() ||
      !ReserveSpace(f, jh))
    return kNothingToPurge;
  return Rewrite(f, jh, Progress{}, hooks.pause) ? kPurged : kRewriteFailed;
}

PurgeResult ResumeOpenFile(RandomFile& f, RandomFile& journal, const std::function<void()>& pause,
                           std::array<char, 3>& nameEnd) {
  JournalHeader h;
  Progress p;
  if (!ReadJournalHeader(journal, h)) return kJournalDamaged;
  // A read error leaves the file as it is for the next run, like an error while rewriting.
  if (!ReadLatestProgress(f, h, p)) return kRewriteFailed;
  if (!StillTheSameFile(f, h, p)) return kChangedSince;
  nameEnd = h.nameEnd;
  if (!ReserveSpace(f, h)) return kRewriteFailed;
  return Rewrite(f, h, p, pause) ? kPurged : kRewriteFailed;
}

}  // namespace purge
