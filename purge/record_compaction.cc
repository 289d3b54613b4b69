#include "purge/record_compaction.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace purge {

int64_t ChunkRecords(int32_t inBytes) { return std::max<int64_t>(1, kChunkBytes / inBytes); }

namespace {

class Compaction {
 public:
  Compaction(RandomFile& f, RandomFile& j, const JournalHeader& h,
             const std::function<void()>& pause)
      : f_(f), j_(j), h_(h), pause_(pause),
        buf_(static_cast<size_t>(h.chunkRecords * h.inBytes)) {}

  bool Run(Progress p) {
    int64_t d = p.done;
    if (p.staged > 0) {  // the staged chunk may be half written: write it again
      if (!j_.ReadAt(StagingOffset(h_, p.seq), buf_.data(), Bytes(p.staged, h_.outBytes)) ||
          !WriteMoved(d, p.staged))
        return false;
      d += p.staged;
    }
    while (d < h_.recordCount) {
      const int64_t room = d * (h_.inBytes - h_.outBytes) / h_.outBytes;
      const int64_t chunk = std::min(h_.chunkRecords, h_.recordCount - d);
      if (room >= chunk) {
        const int64_t end = std::min(h_.recordCount, d + room);
        for (int64_t n; d < end; d += n) {
          n = std::min(h_.chunkRecords, end - d);
          if (!ReadCompacted(d, n) || !WriteMoved(d, n)) return false;
        }
        p = {p.seq + 1, d, 0, 0};
        if (!Commit(p)) return false;
      } else {
        if (!ReadCompacted(d, chunk) || !SyncMoved()) return false;
        const size_t bytes = Bytes(chunk, h_.outBytes);
        p = {p.seq + 1, d, chunk, Crc32(buf_.data(), bytes)};
        if (!j_.WriteAt(StagingOffset(h_, p.seq), buf_.data(), bytes) || !WriteProgress(j_, p) ||
            !j_.Sync() || !WriteMoved(d, chunk))
          return false;
        d += chunk;
      }
    }
    if (p.done == h_.recordCount && p.staged == 0) return true;
    p = {p.seq + 1, h_.recordCount, 0, 0};
    return Commit(p);
  }

 private:
  static size_t Bytes(int64_t records, int32_t width) {
    return static_cast<size_t>(records) * static_cast<size_t>(width);
  }
  int64_t Source(int64_t rec) const { return 4 + rec * h_.inBytes; }
  int64_t Target(int64_t rec) const { return 4 + rec * h_.outBytes; }

  // Records first..first+n-1 read and compacted to the front of the buffer.
  bool ReadCompacted(int64_t first, int64_t n) {
    if (!f_.ReadAt(Source(first), buf_.data(), Bytes(n, h_.inBytes))) return false;
    pause_();
    const size_t in = static_cast<size_t>(h_.inBytes), out = static_cast<size_t>(h_.outBytes);
    const size_t head = static_cast<size_t>(h_.headBytes), tail = out - head;
    // Record j moves to j * out: never past its own start, nor over a value still to move.
    for (size_t j = 0; j < static_cast<size_t>(n); ++j) {
      uint8_t* src = &buf_[j * in];
      uint8_t* dst = &buf_[j * out];
      std::memmove(dst, src, head);
      std::memmove(dst + head, src + in - tail, tail);
    }
    return true;
  }
  bool WriteMoved(int64_t first, int64_t n) {
    if (!f_.WriteAt(Target(first), buf_.data(), Bytes(n, h_.outBytes))) return false;
    pause_();
    unsynced_ = true;
    return true;
  }
  bool SyncMoved() {
    if (unsynced_ && !f_.Sync()) return false;
    unsynced_ = false;
    return true;
  }
  // The moved records on disk before the progress that counts them.
  bool Commit(const Progress& p) { return SyncMoved() && WriteProgress(j_, p) && j_.Sync(); }

  RandomFile& f_;
  RandomFile& j_;
  const JournalHeader& h_;
  const std::function<void()>& pause_;
  std::vector<uint8_t> buf_;
  bool unsynced_ = false;
};

}  // namespace

bool CompactRecords(RandomFile& f, RandomFile& journal, const JournalHeader& h, Progress p,
                    const std::function<void()>& pause) {
  if (h.outBytes == h.inBytes) return true;  // every value stays: nothing moves
  return Compaction(f, journal, h, pause).Run(p);
}

}  // namespace purge
