#include "purge/record_compaction.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace purge {

int64_t ChunkRecords(int32_t inBytes) { return std::max<int64_t>(1, kChunkBytes / inBytes); }

namespace {

class Compaction {
 public:
  Compaction(RandomFile& f, const JournalHeader& h, const std::function<void()>& pause)
      : f_(f), h_(h), pause_(pause), buf_(static_cast<size_t>(h.chunkRecords * h.inBytes)) {}

  bool Run(Progress p) {
    while (!h_.RecordsDone(p)) {
      Progress next{p.seq + 1, p.done, p.done, 0, 0, 0};
      Check64 done, staged;
      if (!Replay(p, next.done, done)) return false;
      // Free bytes: the sources of every record before next.done.
      const int64_t room = next.done * (h_.inBytes - h_.outBytes) / h_.outBytes;
      const int64_t direct = std::min(room, h_.recordCount - next.done);
      for (int64_t n, end = next.done + direct; next.done < end; next.done += n) {
        n = std::min(h_.chunkRecords, end - next.done);
        if (!ReadCompacted(next.done, n) || !Write(h_.Target(next.done), n, done)) return false;
      }
      if (direct < h_.stagingRecords)
        next.staged = std::min(h_.stagingRecords - direct, h_.recordCount - next.done);
      for (int64_t n, at = 0; at < next.staged; at += n) {
        n = std::min(h_.chunkRecords, next.staged - at);
        if (!ReadCompacted(next.done + at, n) ||
            !Write(h_.StagingOffset(next.seq) + at * h_.outBytes, n, staged))
          return false;
      }
      next.doneCheck = done.Value();
      next.stagedCheck = staged.Value();
      if (!WriteProgress(f_, h_, next) || !f_.Sync()) return false;
      p = next;
    }
    return true;
  }

 private:
  size_t Bytes(int64_t records) const { return static_cast<size_t>(records * h_.outBytes); }

  // The records p staged, from their slot to their place.
  bool Replay(const Progress& p, int64_t& done, Check64& check) {
    for (int64_t n, at = 0; at < p.staged; at += n) {
      n = std::min(h_.chunkRecords, p.staged - at);
      if (!f_.ReadAt(h_.StagingOffset(p.seq) + at * h_.outBytes, buf_.data(), Bytes(n))) return false;
      pause_();
      if (!Write(h_.Target(done), n, check)) return false;
      done += n;
    }
    return true;
  }

  // Records first..first+n-1 read and compacted to the front of the buffer.
  bool ReadCompacted(int64_t first, int64_t n) {
    if (!f_.ReadAt(h_.Source(first), buf_.data(), static_cast<size_t>(n * h_.inBytes))) return false;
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

  // The front of the buffer, n records, written at offset and added to check.
  bool Write(int64_t offset, int64_t n, Check64& check) {
    if (!f_.WriteAt(offset, buf_.data(), Bytes(n))) return false;
    check.Add(buf_.data(), Bytes(n));
    pause_();
    return true;
  }

  RandomFile& f_;
  const JournalHeader& h_;
  const std::function<void()>& pause_;
  std::vector<uint8_t> buf_;
};

}  // namespace

bool CompactRecords(RandomFile& f, const JournalHeader& h, Progress p, const std::function<void()>& pause) {
  return Compaction(f, h, pause).Run(p);
}

}  // namespace purge
