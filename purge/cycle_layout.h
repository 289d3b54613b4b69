// The recording file (".cyc") as the purge reads and rewrites it. The file is
//   int32 H | sample records (offset 4 to H) | everything else, at H:
//   CycleHeader, 141-byte records, channel entries, logic section, view 0 axes, views 1..V-1,
//   channel items, logic items, 260-byte records.
// Everything is kept as the raw bytes of the file; only the fields the purge reads or changes
// have accessors, so every other byte is carried through as it was. Little-endian throughout.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace purge {

inline constexpr int kHeaderSize = 1458;
inline constexpr int kRecord141Size = 141;
inline constexpr int kRecord141SizeV0 = 63;  // version 0 files: widened to 141 in memory
inline constexpr int kChannelEntrySize = 55;
inline constexpr int kLogicEntrySize = 17;
inline constexpr int kAxisRecordSize = 3;
inline constexpr int kAxisCount = 4;
inline constexpr int kAxesSize = kAxisRecordSize * kAxisCount;
inline constexpr int kChannelSettingSize = 15;
inline constexpr int kViewRecordSize = 203;
inline constexpr int kItemSize = 17;
inline constexpr int kItemSizeOld = 16;  // version code 110 or below
inline constexpr int kRecord260Size = 260;

// CycleHeader field offsets.
enum HeaderField : int {
  kHdrChannelCount = 54,
  kHdrLogicCount = 58,
  kHdrChannelLink = 62,
  kHdrRecord141Count = 1122,
  kHdrRecord260Count = 1126,
  kHdrRecordWidth = 1130,
  kHdrViewCount = 1202,
  kHdrVersion = 1238,
  kHdrKeepCount = 1242,
  kHdrLogicPurge = 1244,
  kHdrView0Name = 1245,
  kHdrReserved = 1270,
};
inline constexpr int kView0NameSize = 25;
inline constexpr int kReservedSize = 188;

// ChannelEntry, LogicEntry, channel setting and view record field offsets.
enum EntryField : int {
  kChColour = 3,
  kChAxis = 11,
  kChLink = 19,
  kChTextEnd = 35,
  kChItemCount = 51,
  kLogicItemCount = 13,
  kSettingAxis = 11,
  kViewLogicState = 128,  // two int32
  kViewName = 171,
};
inline constexpr int kViewNameSize = 32;

int32_t GetI32(const uint8_t* p);
void PutI32(uint8_t* p, int32_t v);
int16_t GetI16(const uint8_t* p);
void PutI16(uint8_t* p, int16_t v);
float GetF32(const uint8_t* p);
void PutF32(uint8_t* p, float v);

// 100, 110 or 120 for versions 1.0, 1.1, 1.2; 0 for version 0.
int VersionCode(float version);

using Item = std::array<uint8_t, kItemSize>;

struct ChannelEntry {
  std::array<uint8_t, kChannelEntrySize> bytes{};
  std::vector<Item> items;  // present when the item count is above 0
  int32_t ItemCount() const { return GetI32(&bytes[kChItemCount]); }
  bool Sampled() const { return ItemCount() < 0; }
  int32_t Axis() const { return GetI32(&bytes[kChAxis]); }
};

struct LogicEntry {
  std::array<uint8_t, kLogicEntrySize> bytes{};
  std::vector<Item> items;
  int32_t ItemCount() const { return GetI32(&bytes[kLogicItemCount]); }
  bool Sampled() const { return ItemCount() < 0; }
};

using ChannelSetting = std::array<uint8_t, kChannelSettingSize>;
using AxisRecords = std::array<uint8_t, kAxesSize>;

struct ViewBlock {
  std::vector<ChannelSetting> settings;  // one per analog channel
  AxisRecords axes{};
  std::array<uint8_t, kViewRecordSize> record{};
};

// Everything after the sample records.
struct CycleFile {
  std::array<uint8_t, kHeaderSize> header{};
  std::vector<std::array<uint8_t, kRecord141Size>> records141;
  std::vector<ChannelEntry> channels;
  std::vector<LogicEntry> logic;
  std::vector<int32_t> logicOrder;  // one per logic channel
  std::array<int32_t, 2> logicState{};
  AxisRecords view0Axes{};
  std::vector<ViewBlock> views;  // views 1 to V - 1
  std::vector<uint8_t> records260;

  int32_t Field(HeaderField f) const { return GetI32(&header[f]); }
  void SetField(HeaderField f, int32_t v) { PutI32(&header[f], v); }
  float Version() const { return GetF32(&header[kHdrVersion]); }
  int16_t KeepCount() const { return GetI16(&header[kHdrKeepCount]); }
  bool LogicPurge() const { return header[kHdrLogicPurge] != 0; }
};

}  // namespace purge
