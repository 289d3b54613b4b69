#include "purge/purge_file.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "purge/cycle_file.h"
#include "purge/record_compaction.h"
#include "purge/testing/cycle_generator.h"

namespace purge {
namespace {

using testing::GenChannel;
using testing::GenLogic;
using testing::GenSpec;

RewriteHooks Hooks(std::function<bool()> begin, std::function<void()> pause) {
  RewriteHooks h;
  h.beginRewrite = std::move(begin);
  h.pause = std::move(pause);
  return h;
}

std::vector<GenLogic> LogicChannels(int sampled, int withItems) {
  std::vector<GenLogic> l(static_cast<size_t>(sampled + withItems));
  for (int i = sampled; i < sampled + withItems; ++i) l[i] = {false, 1 + i % 2};
  return l;
}

GenSpec WithViews(GenSpec spec, int views) {
  spec.views = views;
  return spec;
}

struct PurgeCase {
  const char* name;
  GenSpec spec;
};
// The case's name stands for it in test names and messages, not its bytes.
void PrintTo(const PurgeCase& c, std::ostream* os) { *os << c.name; }

GenSpec Old(float version) {
  GenSpec s = WithViews(testing::Channels(4, 3, 2), 3);
  s.version = version;
  s.channels[1].colour = 4;
  s.channels[5].colour = 4;
  s.logic = LogicChannels(2, 2);
  return s;
}

GenSpec LogicCase(int logicSampled, bool purgeLogic) {
  GenSpec s = testing::Channels(5, 2, 3);
  s.logic = LogicChannels(logicSampled, 20 - logicSampled);
  s.purgeLogic = purgeLogic;
  return WithViews(s, 2);
}

GenSpec EmptyNames() {
  GenSpec s = WithViews(testing::Channels(3, 1, 1), 4);
  s.viewNames = {"", "Temp", "", ""};
  return s;
}

GenSpec ManyChunks() {
  GenSpec s = testing::Channels(60, 2, 7);
  s.extraValues = 3;
  s.logic = LogicChannels(3, 0);
  s.records = 9000;  // about 1.1 MB of records: several 256000-byte chunks
  return s;
}

GenSpec Links() {
  GenSpec s = testing::Channels(6, 3, 2);
  s.channels[0].link = 1;  // kept channel: unchanged
  s.channels[1].link = 4;  // dropped channel: none
  s.channels[6].link = 7;  // moved channel: follows it
  s.channels[7].link = 0;
  s.headerLink = 8;
  return s;
}

GenSpec AxesOnlyOnDropped() {
  GenSpec s = WithViews(testing::Channels(4, 1, 1), 2);
  for (auto& c : s.channels) c.axis = 0, c.viewAxes = {1};
  s.channels[2].axis = 3;  // only a dropped channel uses axis 3 in view 0
  s.channels[3].viewAxes = {2};
  s.channels[4].axis = -1;
  return s;
}

GenSpec AtTheLimits() {
  GenSpec s = WithViews(testing::Channels(100, 28, 90), 4);
  s.logic = LogicChannels(20, 12);
  s.purgeLogic = true;
  s.records141 = 3999;
  return s;
}

class PurgeToExpected : public ::testing::TestWithParam<PurgeCase> {};

TEST_P(PurgeToExpected, GivesTheExpectedFileByteForByte) {
  const GenSpec& spec = GetParam().spec;
  MemoryFile f(testing::InputBytes(spec));
  EXPECT_EQ(PurgeOpenFile(f), kPurged);
  EXPECT_EQ(f.Bytes(), testing::ExpectedBytes(spec));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PurgeToExpected,
    ::testing::Values(PurgeCase{"SampledThenItems", WithViews(testing::Channels(6, 3, 2), 3)},
                      PurgeCase{"AllSampledKeepsFirstK", testing::Channels(5, 0, 3)},
                      PurgeCase{"KeepEqualsSampled", testing::Channels(3, 2, 3)},
                      PurgeCase{"Version0", Old(0.0f)}, PurgeCase{"Version10", Old(1.0f)},
                      PurgeCase{"Version11", Old(1.1f)}, PurgeCase{"Logic18Sampled", LogicCase(18, false)},
                      PurgeCase{"Logic16Sampled", LogicCase(16, false)},
                      PurgeCase{"LogicPurged", LogicCase(18, true)},
                      PurgeCase{"EmptyViewNames", EmptyNames()}, PurgeCase{"ManyChunks", ManyChunks()},
                      PurgeCase{"ChannelLinks", Links()}, PurgeCase{"UnusedAxes", AxesOnlyOnDropped()},
                      PurgeCase{"AtTheLimits", AtTheLimits()},
                      PurgeCase{"NoRecords",
                                [] {
                                  GenSpec s = testing::Channels(4, 1, 1);
                                  s.records = 0;
                                  return s;
                                }()}),
    [](const auto& p) { return std::string(p.param.name); });

int32_t HeaderOffset(const std::vector<uint8_t>& b) { return GetI32(b.data()); }

TEST(PurgeFile, RecordsKeepFirstKAndTheLogicWords) {
  // 20 logic channels, 18 sampled, flag clear: two words stay; with 16 sampled, one.
  for (int logicSampled : {18, 16}) {
    const GenSpec spec = LogicCase(logicSampled, false);
    MemoryFile f(testing::InputBytes(spec));
    ASSERT_EQ(PurgeOpenFile(f), kPurged);
    const int words = logicSampled > 16 ? 2 : 1;
    const std::vector<uint8_t>& b = f.Bytes();
    const int32_t h = HeaderOffset(b);
    EXPECT_EQ(GetI32(&b[h + kHdrRecordWidth]), 3 + words);
    EXPECT_EQ(h, 4 + spec.records * 2 * (3 + words));
    const int oldWidth = 5 + words;
    for (int64_t r = 0; r < spec.records; ++r) {
      const uint8_t* rec = &b[4 + r * 2 * (3 + words)];
      for (int c = 0; c < 3; ++c) EXPECT_EQ(GetI16(rec + 2 * c), testing::RecordValue(r, c));
      for (int w = 0; w < words; ++w)
        EXPECT_EQ(GetI16(rec + 2 * (3 + w)), testing::RecordValue(r, oldWidth - words + w));
    }
  }
}

TEST(PurgeFile, AllChannelsSampledKeepsTheFirstKEntries) {
  const GenSpec spec = testing::Channels(9, 0, 4);
  const std::vector<uint8_t> input = testing::InputBytes(spec);
  MemoryFile f(input);
  ASSERT_EQ(PurgeOpenFile(f), kPurged);
  CycleFile c;
  int64_t end;
  ASSERT_TRUE(ReadCycleFile(f, HeaderOffset(f.Bytes()), c, end));
  ASSERT_EQ(c.channels.size(), 4u);
  const size_t firstEntry = HeaderOffset(input) + kHeaderSize + spec.records141 * kRecord141Size;
  for (size_t i = 0; i < 4; ++i) {
    std::array<uint8_t, kChannelEntrySize> original;
    std::copy_n(&input[firstEntry + i * kChannelEntrySize], kChannelEntrySize, original.begin());
    original[kChTextEnd] = 0;
    PutI32(&original[kChLink], GetI32(&original[kChLink]) < 4 ? GetI32(&original[kChLink]) : -1);
    EXPECT_EQ(c.channels[i].bytes, original) << i;
  }
}

TEST(PurgeFile, WritesVersion12ZeroReservedAnd17ByteItems) {
  GenSpec spec = Old(1.1f);
  spec.channels[4].items = 5;
  MemoryFile f(testing::InputBytes(spec));
  ASSERT_EQ(PurgeOpenFile(f), kPurged);
  const std::vector<uint8_t>& b = f.Bytes();
  const int32_t h = HeaderOffset(b);
  EXPECT_EQ(GetF32(&b[h + kHdrVersion]), 1.2f);
  for (int i = 0; i < kReservedSize; ++i) ASSERT_EQ(b[h + kHdrReserved + i], 0) << i;
  EXPECT_EQ(GetI16(&b[h + kHdrKeepCount]), 0);
  EXPECT_EQ(b[h + kHdrLogicPurge], 0);
  CycleFile c;
  int64_t end;
  ASSERT_TRUE(ReadCycleFile(f, h, c, end));
  EXPECT_EQ(end, f.Size());  // read back with 17-byte items, the whole file is used
  ASSERT_EQ(c.channels.size(), 5u);
  EXPECT_EQ(c.channels[2].items.size(), 5u);
  for (const Item& item : c.channels[2].items) EXPECT_EQ(item[16], 0);
}

TEST(PurgeFile, OldColoursComeFromThePaletteInChannelOrder) {
  GenSpec spec = Old(1.0f);
  MemoryFile f(testing::InputBytes(spec));
  ASSERT_EQ(PurgeOpenFile(f), kPurged);
  CycleFile c;
  int64_t end;
  ASSERT_TRUE(ReadCycleFile(f, HeaderOffset(f.Bytes()), c, end));
  // Kept: 0, 1 (code 4), then 4, 5 (code 4), 6. Palette index moves only past non-4 codes,
  // and the dropped channels 2 and 3 took palette entries 2 and 3 before they went.
  const std::vector<int32_t> expected = {0x0000FF, 0x800000, 0x000080, 0x800000, 0x0066FF};
  ASSERT_EQ(c.channels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(GetI32(&c.channels[i].bytes[kChColour]), expected[i]) << i;
}

std::vector<uint8_t> WithHeaderField(std::vector<uint8_t> b, int field, int32_t v) {
  PutI32(&b[HeaderOffset(b) + field], v);
  return b;
}

struct LeftAloneCase {
  const char* name;
  std::vector<uint8_t> input;
  PurgeResult result;
};
void PrintTo(const LeftAloneCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> Input(const GenSpec& s) { return testing::InputBytes(s); }

template <class Edit>
std::vector<uint8_t> Input(GenSpec s, Edit edit) {
  edit(s);
  return testing::InputBytes(s);
}

std::vector<LeftAloneCase> LeftAloneCases() {
  const GenSpec base = WithViews(testing::Channels(5, 2, 2), 2);
  return {
      {"KeepCountZero", Input(testing::Channels(5, 2, 0)), kNothingToPurge},
      {"NegativeKeepCount", Input(base, [](GenSpec& s) { s.keep = -1; }), kNothingToPurge},
      {"KeepAboveSampled", Input(base, [](GenSpec& s) { s.keep = 6; }), kNothingToPurge},
      {"UnsampledInTheMiddle", Input(base, [](GenSpec& s) { s.channels[3].sampled = false; }),
       kNothingToPurge},
      {"SampledLogicAfterUnsampled",
       Input(base,
             [](GenSpec& s) {
               s.logic = {{false, 1}, {true, 0}}, s.purgeLogic = true;
             }),
       kNothingToPurge},
      {"Channels129", Input(testing::Channels(129, 0, 2)), kNothingToPurge},
      {"Logic33", Input(base, [](GenSpec& s) { s.logic = LogicChannels(33, 0); }), kNothingToPurge},
      {"Views5", Input(WithViews(base, 5)), kNothingToPurge},
      {"AxisAbove3", Input(base, [](GenSpec& s) { s.channels[6].axis = 4; }), kNothingToPurge},
      {"ViewAxisAbove3", Input(base, [](GenSpec& s) { s.channels[0].viewAxes = {7}; }), kNothingToPurge},
      {"KeptWordsBeyondWidth",
       Input(base, [](GenSpec& s) { s.logic = LogicChannels(17, 0), s.recordWidth = 3; }), kNothingToPurge},
      {"RecordsNotWhole", WithHeaderField(Input(base), kHdrRecordWidth, 6), kNothingToPurge},
      {"BytesAfterTheLastPart", Input(base, [](GenSpec& s) { s.trailing = "x"; }), kNothingToPurge},
      {"NegativeViewCount", WithHeaderField(Input(base), kHdrViewCount, -1), kNotRecording},
      {"LastPartShort",
       [&] {
         auto b = Input(base);
         b.pop_back();
         return b;
       }(),
       kNotRecording},
      {"Version13", Input(base, [](GenSpec& s) { s.version = 1.3f; }), kNotRecording},
      {"NotARecording", std::vector<uint8_t>(3000, 0x41), kNotRecording},
      {"Empty", {}, kNotRecording},
  };
}

class LeftAlone : public ::testing::TestWithParam<LeftAloneCase> {};

TEST_P(LeftAlone, FileIsNotChanged) {
  MemoryFile f(GetParam().input);
  bool begun = false;
  EXPECT_EQ(PurgeOpenFile(f, Hooks([&] { return begun = true; }, [] {})), GetParam().result);
  EXPECT_FALSE(begun);
  EXPECT_EQ(f.Bytes(), GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftAlone, ::testing::ValuesIn(LeftAloneCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Counts and checks every access of the purge to the file.
class WatchedFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;
  bool ReadAt(int64_t offset, void* buf, size_t n) override {
    maxRead = std::max(maxRead, n);
    // The records, at their place or staged in the spare bytes beyond the old end.
    if ((offset >= 4 && offset < recordsEnd) || offset >= oldEnd) ++recordReads;
    return MemoryFile::ReadAt(offset, buf, n);
  }
  bool WriteAt(int64_t offset, const void* buf, size_t n) override {
    if (!begun) writeBeforeBegin = true;
    if (failWritesAfter >= 0 && writes++ >= failWritesAfter) return false;
    return MemoryFile::WriteAt(offset, buf, n);
  }
  bool Reserve(int64_t) override {
    if (!begun) reserveBeforeBegin = true;
    return reserveOk;
  }
  size_t maxRead = 0;
  int64_t recordsEnd = 0, oldEnd = INT64_MAX;
  int recordReads = 0;
  bool begun = false, writeBeforeBegin = false, reserveBeforeBegin = false, reserveOk = true;
  int writes = 0, failWritesAfter = -1;
};

TEST(PurgeFile, ReadsRecordsInBoundedChunksAndPausesAfterEachAccess) {
  const GenSpec spec = ManyChunks();
  WatchedFile f(testing::InputBytes(spec));
  int pauses = 0;
  const int64_t recordBytes = 2 * (60 + 3 + 1);
  f.recordsEnd = 4 + spec.records * recordBytes;
  f.oldEnd = f.Size();
  ASSERT_EQ(PurgeOpenFile(f, Hooks([&] { return f.begun = true; }, [&] { ++pauses; })), kPurged);
  EXPECT_FALSE(f.writeBeforeBegin);
  const int64_t perChunk = kChunkBytes / recordBytes;
  EXPECT_EQ(static_cast<int64_t>(f.maxRead), perChunk * recordBytes);
  EXPECT_EQ(pauses, 2 * f.recordReads + 2) << "after each read and write, and the last steps";
}

TEST(PurgeFile, RefusedRewriteLeavesTheFileUntouched) {
  const std::vector<uint8_t> input = Input(testing::Channels(4, 1, 2));
  MemoryFile f(input);
  EXPECT_EQ(PurgeOpenFile(f, Hooks([] { return false; }, [] {})), kNothingToPurge);
  EXPECT_EQ(f.Bytes(), input);
}

TEST(PurgeFile, NoRoomToGrowLeavesTheFileUntouched) {
  // Nothing leaves the records of this old file while its 1.2 layout is wider.
  GenSpec spec = testing::Channels(3, 2, 3);
  spec.version = 0.0f;
  const std::vector<uint8_t> input = testing::InputBytes(spec);
  WatchedFile f(input);
  f.reserveOk = false;
  EXPECT_EQ(PurgeOpenFile(f, Hooks([&] { return f.begun = true; }, [] {})), kNothingToPurge);
  EXPECT_EQ(f.Bytes(), input);
}

TEST(PurgeFile, RefusedRewriteReservesNothing) {
  // Reserving space changes a real file's times: a file left alone must not see it.
  WatchedFile f(Input(testing::Channels(4, 1, 2)));
  EXPECT_EQ(PurgeOpenFile(f, Hooks([] { return false; }, [] {})), kNothingToPurge);
  EXPECT_FALSE(f.reserveBeforeBegin);
}

TEST(PurgeFile, WriteErrorIsReportedAsFailure) {
  WatchedFile f(Input(ManyChunks()));
  f.begun = true;
  f.failWritesAfter = 2;
  EXPECT_EQ(PurgeOpenFile(f), kRewriteFailed);
}

TEST(PurgeFile, PurgedFileIsNeverChangedAgain) {
  MemoryFile f(Input(LogicCase(18, false)));
  ASSERT_EQ(PurgeOpenFile(f), kPurged);
  const std::vector<uint8_t> once = f.Bytes();
  EXPECT_EQ(PurgeOpenFile(f), kNothingToPurge);
  EXPECT_EQ(f.Bytes(), once);
}

}  // namespace
}  // namespace purge
