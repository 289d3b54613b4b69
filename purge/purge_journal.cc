#include "purge/purge_journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "purge/cycle_layout.h"

namespace purge {
namespace {

// A journal of the layout above ("1" kept the progress in the journal: not understood here).
constexpr char kMagic[8] = {'Q', 'R', 'P', 'U', 'R', 'G', 'E', '2'};
constexpr uint32_t kProgressMagic = 0x50524f47;  // "PROG"
constexpr int64_t kHeaderBlock = 512;
constexpr int64_t kProgressSize = 64;
constexpr int64_t kDescriptionAt = kHeaderBlock;
constexpr int64_t kBlock = 4096;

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

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9u;

uint64_t Rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
uint64_t LoadLe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  return h ^ (h >> 32);
}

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

int64_t RoundUp(int64_t n) { return (n + kBlock - 1) / kBlock * kBlock; }

// The first 8 bytes hold the check of the rest.
void Seal(uint8_t* block, size_t n) { Writer(block).U64(Crc32(block + 8, n - 8)); }
bool Sealed(const uint8_t* block, size_t n) { return Reader(block).U64() == Crc32(block + 8, n - 8); }

}  // namespace

uint32_t Crc32(const void* data, size_t n, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Whole 32-byte blocks, with the lanes in locals: the input may alias anything.
void Check64::Blocks(const uint8_t* p, size_t blocks) {
  uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  for (; blocks > 0; --blocks, p += 32) {
    a = Rotl(a + LoadLe64(p) * kPrime2, 31) * kPrime1;
    b = Rotl(b + LoadLe64(p + 8) * kPrime2, 31) * kPrime1;
    c = Rotl(c + LoadLe64(p + 16) * kPrime2, 31) * kPrime1;
    d = Rotl(d + LoadLe64(p + 24) * kPrime2, 31) * kPrime1;
  }
  lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
}

void Check64::Add(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  total_ += n;
  if (pendingBytes_ > 0) {
    const size_t take = std::min(n, sizeof pending_ - pendingBytes_);
    std::memcpy(pending_ + pendingBytes_, p, take);
    pendingBytes_ += take, p += take, n -= take;
    if (pendingBytes_ < sizeof pending_) return;
    Blocks(pending_, 1);
    pendingBytes_ = 0;
  }
  Blocks(p, n / sizeof pending_);
  p += n / sizeof pending_ * sizeof pending_;
  pendingBytes_ = n % sizeof pending_;
  std::memcpy(pending_, p, pendingBytes_);
}

uint64_t Check64::Value() const {
  uint64_t h = Rotl(lanes_[0], 1) + Rotl(lanes_[1], 7) + Rotl(lanes_[2], 12) + Rotl(lanes_[3], 18);
  h = Mix(h ^ total_);
  for (size_t i = 0; i < pendingBytes_; ++i) h = Rotl(h ^ (pending_[i] * kPrime1), 11) * kPrime2;
  return Mix(h);
}

bool JournalHeader::RecordsDone(const Progress& p) const {
  return !Shrinks() || (p.done == recordCount && p.staged == 0);
}

int64_t JournalHeader::SpareAt() const { return RoundUp(std::max(fileSize, NewEnd())); }
int64_t JournalHeader::ProgressOffset(uint64_t seq) const {
  return SpareAt() + static_cast<int64_t>(seq % 2) * kBlock;
}
int64_t JournalHeader::StagingOffset(uint64_t seq) const {
  return SpareAt() + 2 * kBlock + static_cast<int64_t>(seq % 2) * RoundUp(stagingRecords * outBytes);
}
int64_t JournalHeader::SpareEnd() const { return StagingOffset(1) + RoundUp(stagingRecords * outBytes); }

bool WriteJournal(RandomFile& j, const JournalHeader& h) {
  std::array<uint8_t, kHeaderBlock> block{};
  std::memcpy(&block[8], kMagic, sizeof kMagic);
  Writer w(&block[16]);
  for (int64_t v : {h.fileSize, h.headerOffset, int64_t{h.descriptionCrc}, int64_t{h.inBytes},
                    int64_t{h.headBytes}, int64_t{h.outBytes}, h.recordCount, h.chunkRecords,
                    h.stagingRecords, static_cast<int64_t>(h.description.size()),
                    int64_t{Crc32(h.description.data(), h.description.size())}})
    w.U64(static_cast<uint64_t>(v));
  std::memcpy(w.p_, h.nameEnd.data(), h.nameEnd.size());
  Seal(block.data(), block.size());
  return j.Truncate(0) && j.WriteAt(0, block.data(), block.size()) &&
         j.WriteAt(kDescriptionAt, h.description.data(), h.description.size());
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
  h.stagingRecords = r.I64();
  const int64_t descriptionSize = r.I64();
  const auto descriptionCrc = static_cast<uint32_t>(r.U64());
  std::memcpy(h.nameEnd.data(), r.p_, h.nameEnd.size());
  // A sealed header was written by the purge: its figures are sane, but stay careful.
  if (h.outBytes <= 0 || h.inBytes < h.outBytes || h.headBytes > h.outBytes || h.recordCount < 0 ||
      h.chunkRecords <= 0 || h.stagingRecords <= 0 || h.stagingRecords > (int64_t{1} << 30) / h.outBytes ||
      descriptionSize < 0 || descriptionSize > h.fileSize + (int64_t{1} << 24))
    return false;
  h.description.resize(static_cast<size_t>(descriptionSize));
  return j.ReadAt(kDescriptionAt, h.description.data(), h.description.size()) &&
         Crc32(h.description.data(), h.description.size()) == descriptionCrc;
}

bool CheckOfRange(RandomFile& f, int64_t from, int64_t to, uint64_t& check) {
  std::vector<uint8_t> buf(static_cast<size_t>(std::clamp<int64_t>(to - from, 0, kChunkBytes)));
  Check64 c;
  for (int64_t at = from; at < to;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), to - at));
    if (!f.ReadAt(at, buf.data(), n)) return false;
    c.Add(buf.data(), n);
    at += static_cast<int64_t>(n);
  }
  check = c.Value();
  return true;
}

bool WriteProgress(RandomFile& f, const JournalHeader& h, const Progress& p) {
  std::array<uint8_t, kProgressSize> rec{};
  Writer w(&rec[8]);
  for (uint64_t v :
       {uint64_t{kProgressMagic}, p.seq, static_cast<uint64_t>(p.from), static_cast<uint64_t>(p.done),
        p.doneCheck, static_cast<uint64_t>(p.staged), p.stagedCheck})
    w.U64(v);
  Seal(rec.data(), rec.size());
  return f.WriteAt(h.ProgressOffset(p.seq), rec.data(), rec.size());
}

namespace {

enum class Slot { kNone, kValid, kUnreadable };

// Bytes at..at+n of f: kNone past its end (a slot the run never reached), kUnreadable when bytes
// the file holds cannot be read, which must never pass for "no progress": a resume from nothing
// would take records already moved for the originals.
Slot ReadHeld(RandomFile& f, int64_t size, int64_t at, void* buf, size_t n) {
  if (at < 0 || at + static_cast<int64_t>(n) > size) return Slot::kNone;
  return f.ReadAt(at, buf, n) ? Slot::kValid : Slot::kUnreadable;
}

Slot CheckHeld(RandomFile& f, int64_t size, int64_t from, int64_t to, uint64_t expected) {
  if (from < 0 || to > size) return Slot::kNone;
  uint64_t check = 0;
  if (!CheckOfRange(f, from, to, check)) return Slot::kUnreadable;
  return check == expected ? Slot::kValid : Slot::kNone;
}

// Slot `slot`'s progress, when it is sealed, sane and every byte it counts is on disk.
Slot ReadProgressSlot(RandomFile& f, int64_t size, const JournalHeader& h, int slot, Progress& p) {
  std::array<uint8_t, kProgressSize> rec{};
  const Slot read = ReadHeld(f, size, h.ProgressOffset(static_cast<uint64_t>(slot)), rec.data(), rec.size());
  if (read != Slot::kValid) return read;
  if (!Sealed(rec.data(), rec.size())) return Slot::kNone;
  Reader r(&rec[8]);
  if (r.U64() != kProgressMagic) return Slot::kNone;
  p.seq = r.U64();
  p.from = r.I64();
  p.done = r.I64();
  p.doneCheck = r.U64();
  p.staged = r.I64();
  p.stagedCheck = r.U64();
  if (p.seq == 0 || static_cast<int>(p.seq % 2) != slot || p.from < 0 || p.done < p.from || p.staged < 0 ||
      p.staged > h.stagingRecords || p.done + p.staged > h.recordCount)
    return Slot::kNone;
  const Slot done = CheckHeld(f, size, h.Target(p.from), h.Target(p.done), p.doneCheck);
  if (done != Slot::kValid) return done;
  const int64_t stagedAt = h.StagingOffset(p.seq);
  return CheckHeld(f, size, stagedAt, stagedAt + p.staged * h.outBytes, p.stagedCheck);
}

}  // namespace

bool ReadLatestProgress(RandomFile& f, const JournalHeader& h, Progress& p) {
  p = {};
  if (!h.Shrinks()) return true;
  const int64_t size = f.Size();
  if (size < 0) return false;
  Progress slots[2];
  const Slot got[2] = {ReadProgressSlot(f, size, h, 0, slots[0]), ReadProgressSlot(f, size, h, 1, slots[1])};
  if (got[0] == Slot::kUnreadable || got[1] == Slot::kUnreadable) return false;
  const bool ok[2] = {got[0] == Slot::kValid, got[1] == Slot::kValid};
  if (ok[0] || ok[1]) {
    p = !ok[1] || (ok[0] && slots[0].seq > slots[1].seq) ? slots[0] : slots[1];
    return true;
  }
  uint8_t offset[4];
  if (!f.ReadAt(0, offset, sizeof offset)) return false;
  if (GetI32(offset) == h.NewHeaderOffset()) p.done = h.recordCount;
  return true;
}

}  // namespace purge
