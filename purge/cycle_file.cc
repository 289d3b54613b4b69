#include "purge/cycle_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace purge {
namespace {

// Colours given to the curves of files older than 1.1 (RRGGBB), taken in order, round again.
constexpr uint32_t kPalette[64] = {
    0xFF0000, 0x008000, 0x800080, 0x800000, 0xFF6600, 0x808000, 0x9966FF, 0xFF0099, 0x9900FF, 0xFF5050,
    0xCC00FF, 0x333399, 0xCC0033, 0xCC6600, 0x9900FF, 0x666633, 0xA50021, 0xFF3333, 0x669933, 0x9933FF,
    0xCC0066, 0xFF0040, 0x009966, 0x009933, 0xCC33CC, 0x993333, 0x660066, 0xFF6666, 0x0000CC, 0x996600,
    0xFF00FF, 0x0066FF, 0x00CC99, 0xCC3333, 0x0066CC, 0xFF6699, 0x006666, 0xFF3399, 0x669999, 0x9966CC,
    0x003366, 0x993399, 0x990000, 0xFF7C80, 0x000080, 0xFF3366, 0x990099, 0x6666CC, 0x3333CC, 0xFF66CC,
    0x5F5F5F, 0xD60093, 0x006600, 0x003300, 0xCC0000, 0x006633, 0x996633, 0xCC6633, 0xFF6633, 0xFF0066,
    0x990066, 0x993366, 0x000099, 0xFF00CC,
};
constexpr int kDarkBlueCode = 4;
constexpr int kNamedViews = 4;
// "Vue n°" in code page 1252.
constexpr char kDefaultViewName[] = "Vue n\xB0";

// RRGGBB to a COLORREF: red in the low byte.
int32_t ColourRef(uint32_t rgb) {
  return static_cast<int32_t>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

// Sequential reads that never go past the end of the file, checked before any allocation.
class Cursor {
 public:
  Cursor(RandomFile& f, int64_t pos, int64_t end) : f_(f), pos_(pos), end_(end) {}
  int64_t Pos() const { return pos_; }
  // Whether count parts of size bytes are left.
  bool Fits(int64_t count, int64_t size) const {
    return count >= 0 && (count == 0 || count <= (end_ - pos_) / size);
  }
  bool Read(void* buf, int64_t n) {
    if (!Fits(n, 1) || !f_.ReadAt(pos_, buf, static_cast<size_t>(n))) return false;
    pos_ += n;
    return true;
  }
  template <class T>
  bool ReadAll(std::vector<T>& v, int64_t count, int64_t sizeInFile) {
    if (!Fits(count, sizeInFile)) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(count * sizeInFile));
    if (!Read(raw.data(), static_cast<int64_t>(raw.size()))) return false;
    v.assign(static_cast<size_t>(count), T{});
    for (size_t i = 0; i < v.size(); ++i)
      std::memcpy(&v[i], &raw[i * sizeInFile], static_cast<size_t>(sizeInFile));
    return true;
  }

 private:
  RandomFile& f_;
  int64_t pos_;
  int64_t end_;
};

bool ReadItems(Cursor& in, std::vector<Item>& items, int32_t count, int itemSize) {
  return count <= 0 || in.ReadAll(items, count, itemSize);
}

void ConvertOldColours(std::vector<ChannelEntry>& channels) {
  size_t next = 0;
  for (auto& ch : channels) {
    uint8_t* colour = &ch.bytes[kChColour];
    if (GetI32(colour) == kDarkBlueCode) {
      PutI32(colour, ColourRef(0x000080));
    } else {
      PutI32(colour, ColourRef(kPalette[next % std::size(kPalette)]));
      ++next;
    }
  }
}

// Names an empty view "Vue n°<number>"; like the recorder, only the name and its terminating
// zero are written, the rest of the field stays as it was.
void NameIfEmpty(uint8_t* field, int view) {
  if (field[0] != 0) return;
  const std::string name = kDefaultViewName + std::to_string(view + 1);
  std::memcpy(field, name.c_str(), name.size() + 1);
}

bool ReadChannels(Cursor& in, CycleFile& c, int32_t n, int versionCode) {
  std::vector<std::array<uint8_t, kChannelEntrySize>> raw;
  if (!in.ReadAll(raw, n, kChannelEntrySize)) return false;
  c.channels.resize(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    c.channels[i].bytes = raw[i];
    c.channels[i].bytes[kChTextEnd] = 0;
  }
  if (versionCode < 110) ConvertOldColours(c.channels);
  return true;
}

bool ReadLogic(Cursor& in, CycleFile& c, int32_t m) {
  if (m <= 0) return m == 0;
  std::vector<std::array<uint8_t, kLogicEntrySize>> raw;
  std::vector<std::array<uint8_t, 4>> order;
  std::array<uint8_t, 8> state;
  if (!in.ReadAll(raw, m, kLogicEntrySize) || !in.ReadAll(order, m, 4) ||
      !in.Read(state.data(), state.size()))
    return false;
  c.logic.resize(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) c.logic[i].bytes = raw[i];
  c.logicOrder.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) c.logicOrder[i] = GetI32(order[i].data());
  c.logicState = {GetI32(&state[0]), GetI32(&state[4])};
  return true;
}

bool ReadViews(Cursor& in, CycleFile& c, int32_t v, size_t n) {
  if (v < 0) return false;
  const int64_t blocks = v > 0 ? v - 1 : 0;
  const int64_t blockSize = static_cast<int64_t>(n) * kChannelSettingSize + kAxesSize + kViewRecordSize;
  if (!in.Fits(blocks, blockSize)) return false;
  c.views.resize(static_cast<size_t>(blocks));
  for (auto& view : c.views) {
    if (!in.ReadAll(view.settings, static_cast<int64_t>(n), kChannelSettingSize) ||
        !in.Read(view.axes.data(), kAxesSize) || !in.Read(view.record.data(), kViewRecordSize))
      return false;
  }
  return true;
}

bool ReadAllItems(Cursor& in, CycleFile& c, int itemSize) {
  for (auto& ch : c.channels)
    if (!ReadItems(in, ch.items, ch.ItemCount(), itemSize)) return false;
  for (auto& l : c.logic)
    if (!ReadItems(in, l.items, l.ItemCount(), itemSize)) return false;
  return true;
}

void NameViews(CycleFile& c) {
  NameIfEmpty(&c.header[kHdrView0Name], 0);
  for (size_t i = 0; i < c.views.size() && i + 1 < kNamedViews; ++i)
    NameIfEmpty(&c.views[i].record[kViewName], static_cast<int>(i + 1));
}

template <class T>
void Append(std::vector<uint8_t>& out, const T& bytes) {
  out.insert(out.end(), std::begin(bytes), std::end(bytes));
}

void AppendI32(std::vector<uint8_t>& out, int32_t v) {
  uint8_t b[4];
  PutI32(b, v);
  Append(out, b);
}

}  // namespace

bool ReadHeaderAt(RandomFile& f, int32_t& h, std::array<uint8_t, kHeaderSize>& header) {
  uint8_t raw[4];
  if (!f.ReadAt(0, raw, sizeof raw)) return false;
  h = GetI32(raw);
  return h >= 0 && f.ReadAt(h, header.data(), header.size());
}

bool HeaderIsRecording(const std::array<uint8_t, kHeaderSize>& header) {
  const int32_t n = GetI32(&header[kHdrChannelCount]);
  const int32_t r = GetI32(&header[kHdrRecordWidth]);
  const int32_t p = GetI32(&header[kHdrRecord141Count]);
  const float version = GetF32(&header[kHdrVersion]);
  if (n < 0 || n >= 512 || r <= 0 || r >= 2048 || p < 0 || p >= 4000) return false;
  if (version == 0.0f) return true;
  const int code = VersionCode(version);
  return version > 0.0f && version < 100.0f && (code == 100 || code == 110 || code == 120);
}

bool IsCycleFile(RandomFile& f) {
  int32_t h;
  std::array<uint8_t, kHeaderSize> header;
  return ReadHeaderAt(f, h, header) && HeaderIsRecording(header);
}

bool ReadCycleFile(RandomFile& f, int64_t h, CycleFile& out, int64_t& end) {
  out = CycleFile{};
  const int64_t size = f.Size();
  if (h < 0 || size < h) return false;
  Cursor in(f, h, size);
  if (!in.Read(out.header.data(), kHeaderSize)) return false;
  const int code = VersionCode(out.Version());
  const int32_t p = out.Field(kHdrRecord141Count);
  const int recordSize = code == 0 ? kRecord141SizeV0 : kRecord141Size;
  if (!in.Fits(p, recordSize)) return false;
  out.records141.assign(static_cast<size_t>(p), {});
  for (auto& rec : out.records141)
    if (!in.Read(rec.data(), recordSize)) return false;
  if (!ReadChannels(in, out, out.Field(kHdrChannelCount), code) ||
      !ReadLogic(in, out, out.Field(kHdrLogicCount)) || !in.Read(out.view0Axes.data(), kAxesSize) ||
      !ReadViews(in, out, out.Field(kHdrViewCount), out.channels.size()) ||
      !ReadAllItems(in, out, code <= 110 ? kItemSizeOld : kItemSize))
    return false;
  const int32_t d = out.Field(kHdrRecord260Count);
  if (!in.Fits(d, kRecord260Size)) return false;
  out.records260.resize(static_cast<size_t>(d) * kRecord260Size);
  if (!in.Read(out.records260.data(), static_cast<int64_t>(out.records260.size()))) return false;
  NameViews(out);
  end = in.Pos();
  return true;
}

std::vector<uint8_t> SerializeCycleFile(const CycleFile& c) {
  auto header = c.header;
  std::fill_n(&header[kHdrReserved], kReservedSize, 0);
  PutF32(&header[kHdrVersion], 1.2f);
  PutI32(&header[kHdrChannelCount], static_cast<int32_t>(c.channels.size()));
  PutI32(&header[kHdrLogicCount], static_cast<int32_t>(c.logic.size()));

  std::vector<uint8_t> out;
  Append(out, header);
  for (const auto& rec : c.records141) Append(out, rec);
  for (const auto& ch : c.channels) Append(out, ch.bytes);
  if (!c.logic.empty()) {
    for (const auto& l : c.logic) Append(out, l.bytes);
    for (int32_t o : c.logicOrder) AppendI32(out, o);
    for (int32_t s : c.logicState) AppendI32(out, s);
  }
  Append(out, c.view0Axes);
  for (const auto& view : c.views) {
    for (const auto& s : view.settings) Append(out, s);
    Append(out, view.axes);
    Append(out, view.record);
  }
  for (const auto& ch : c.channels)
    for (const auto& item : ch.items) Append(out, item);
  for (const auto& l : c.logic)
    for (const auto& item : l.items) Append(out, item);
  Append(out, c.records260);
  return out;
}

bool WriteCycleFile(RandomFile& f, int64_t offset, const CycleFile& c, int64_t& end) {
  const std::vector<uint8_t> bytes = SerializeCycleFile(c);
  if (!f.WriteAt(offset, bytes.data(), bytes.size())) return false;
  end = offset + static_cast<int64_t>(bytes.size());
  return true;
}

}  // namespace purge
