#include "purge/purge_journal.h"

#include <array>
#include <cstring>

namespace purge {
namespace {

constexpr char kMagic[8] = {'Q', 'R', 'P', 'U', 'R', 'G', 'E', '1'};
constexpr uint32_t kProgressMagic = 0x50524f47;  // "PROG"
constexpr int64_t kHeaderBlock = 512;
constexpr int64_t kProgressSize = 64;
constexpr int64_t kDescriptionAt = 4096;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Little-endian fields one after the other.
class Writer {
 public:
  explicit Writer(uint8_t* p) : p_(p) {}
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) *p_++ = static_cast<uint8_t>(v >> (8 * i));
  }
  uint8_t* p_;
};
class Reader {
 public:
  explicit Reader(const uint8_t* p) : p_(p) {}
  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{*p_++} << (8 * i);
    return v;
  }
  int64_t I64() { return static_cast<int64_t>(U64()); }
  const uint8_t* p_;
};

int64_t RoundUp(int64_t n) { return (n + 4095) / 4096 * 4096; }

// The first 8 bytes hold the check of the rest.
void Seal(uint8_t* block, size_t n) {
  Writer(block).U64(Crc32(block + 8, n - 8));
}
bool Sealed(const uint8_t* block, size_t n) {
  return Reader(block).U64() == Crc32(block + 8, n - 8);
}

}  // namespace

uint32_t Crc32(const void* data, size_t n, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool JournalHeader::RecordsDone(const Progress& p) const {
  return inBytes == outBytes || (p.done == recordCount && p.staged == 0);
}

int64_t StagingOffset(const JournalHeader& h, uint64_t seq) {
  const int64_t base = kDescriptionAt + RoundUp(static_cast<int64_t>(h.description.size()));
  return base + static_cast<int64_t>(seq % 2) * RoundUp(h.StagingBytes());
}

bool WriteJournal(RandomFile& j, const JournalHeader& h, const Progress& first) {
  std::array<uint8_t, kHeaderBlock> block{};
  std::memcpy(&block[8], kMagic, sizeof kMagic);
  Writer w(&block[16]);
  for (int64_t v : {h.fileSize, h.headerOffset, int64_t{h.descriptionCrc}, int64_t{h.inBytes},
                    int64_t{h.headBytes}, int64_t{h.outBytes}, h.recordCount, h.chunkRecords,
                    static_cast<int64_t>(h.description.size()),
                    int64_t{Crc32(h.description.data(), h.description.size())}})
    w.U64(static_cast<uint64_t>(v));
  std::memcpy(w.p_, h.nameEnd.data(), h.nameEnd.size());
  Seal(block.data(), block.size());
  return j.Truncate(0) && j.WriteAt(0, block.data(), block.size()) &&
         j.WriteAt(kDescriptionAt, h.description.data(), h.description.size()) &&
         WriteProgress(j, first);
}

bool ReadJournalHeader(RandomFile& j, JournalHeader& h) {
  std::array<uint8_t, kHeaderBlock> block{};
  if (!j.ReadAt(0, block.data(), block.size()) || !Sealed(block.data(), block.size()) ||
      std::memcmp(&block[8], kMagic, sizeof kMagic) != 0)
    return false;
  Reader r(&block[16]);
  h.fileSize = r.I64();
  h.headerOffset = r.I64();
  h.descriptionCrc = static_cast<uint32_t>(r.U64());
  h.inBytes = static_cast<int32_t>(r.I64());
  h.headBytes = static_cast<int32_t>(r.I64());
  h.outBytes = static_cast<int32_t>(r.I64());
  h.recordCount = r.I64();
  h.chunkRecords = r.I64();
  const int64_t descriptionSize = r.I64();
  const auto descriptionCrc = static_cast<uint32_t>(r.U64());
  std::memcpy(h.nameEnd.data(), r.p_, h.nameEnd.size());
  // A sealed header was written by the purge: its figures are sane, but stay careful.
  if (h.outBytes <= 0 || h.inBytes < h.outBytes || h.headBytes > h.outBytes ||
      h.recordCount < 0 || h.chunkRecords <= 0 || descriptionSize < 0 ||
      descriptionSize > h.fileSize + (int64_t{1} << 24))
    return false;
  h.description.resize(static_cast<size_t>(descriptionSize));
  return j.ReadAt(kDescriptionAt, h.description.data(), h.description.size()) &&
         Crc32(h.description.data(), h.description.size()) == descriptionCrc;
}

bool WriteProgress(RandomFile& j, const Progress& p) {
  std::array<uint8_t, kProgressSize> rec{};
  Writer w(&rec[8]);
  w.U64(kProgressMagic);
  w.U64(p.seq);
  w.U64(static_cast<uint64_t>(p.done));
  w.U64(static_cast<uint64_t>(p.staged));
  w.U64(p.stagedCrc);
  Seal(rec.data(), rec.size());
  return j.WriteAt(kHeaderBlock + static_cast<int64_t>(p.seq % 2) * kProgressSize, rec.data(),
                   rec.size());
}

namespace {

bool ReadProgressSlot(RandomFile& j, const JournalHeader& h, int slot, Progress& p) {
  std::array<uint8_t, kProgressSize> rec{};
  if (!j.ReadAt(kHeaderBlock + slot * kProgressSize, rec.data(), rec.size()) ||
      !Sealed(rec.data(), rec.size()))
    return false;
  Reader r(&rec[8]);
  if (r.U64() != kProgressMagic) return false;
  p.seq = r.U64();
  p.done = r.I64();
  p.staged = r.I64();
  p.stagedCrc = static_cast<uint32_t>(r.U64());
  if (static_cast<int>(p.seq % 2) != slot || p.done < 0 || p.staged < 0 ||
      p.staged > h.chunkRecords || p.done + p.staged > h.recordCount)
    return false;
  if (p.staged == 0) return true;
  std::vector<uint8_t> bytes(static_cast<size_t>(p.staged * h.outBytes));
  return j.ReadAt(StagingOffset(h, p.seq), bytes.data(), bytes.size()) &&
         Crc32(bytes.data(), bytes.size()) == p.stagedCrc;
}

}  // namespace

bool ReadLatestProgress(RandomFile& j, const JournalHeader& h, Progress& p) {
  Progress slots[2];
  const bool ok[2] = {ReadProgressSlot(j, h, 0, slots[0]), ReadProgressSlot(j, h, 1, slots[1])};
  if (!ok[0] && !ok[1]) return false;
  p = !ok[1] || (ok[0] && slots[0].seq > slots[1].seq) ? slots[0] : slots[1];
  return true;
}

}  // namespace purge
