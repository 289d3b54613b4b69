#include "purge/record_compaction.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace purge {

bool CompactRecords(RandomFile& f, const PurgePlan& plan, const std::function<void()>& pause,
                    int64_t& end) {
  constexpr int64_t kFirstRecord = 4;
  const size_t inBytes = size_t{2} * static_cast<size_t>(plan.recordWidth);
  const size_t outBytes = size_t{2} * static_cast<size_t>(plan.NewWidth());
  if (outBytes == inBytes) {
    end = kFirstRecord + plan.recordCount * static_cast<int64_t>(inBytes);
    return true;
  }
  const size_t headBytes = size_t{2} * static_cast<size_t>(plan.keep);
  const size_t tailBytes = outBytes - headBytes;
  const int64_t perChunk = std::max<int64_t>(1, kChunkBytes / static_cast<int64_t>(inBytes));
  std::vector<uint8_t> buf(static_cast<size_t>(perChunk) * inBytes);

  int64_t readPos = kFirstRecord, writePos = kFirstRecord;
  for (int64_t done = 0; done < plan.recordCount;) {
    const auto n = static_cast<size_t>(std::min(perChunk, plan.recordCount - done));
    if (!f.ReadAt(readPos, buf.data(), n * inBytes)) return false;
    pause();
    // Record j moves to j * outBytes: never past its own start, nor over a value still to move.
    for (size_t j = 0; j < n; ++j) {
      uint8_t* src = &buf[j * inBytes];
      uint8_t* dst = &buf[j * outBytes];
      std::memmove(dst, src, headBytes);
      std::memmove(dst + headBytes, src + inBytes - tailBytes, tailBytes);
    }
    if (!f.WriteAt(writePos, buf.data(), n * outBytes)) return false;
    pause();
    readPos += static_cast<int64_t>(n * inBytes);
    writePos += static_cast<int64_t>(n * outBytes);
    done += static_cast<int64_t>(n);
  }
  end = writePos;
  return true;
}

}  // namespace purge
