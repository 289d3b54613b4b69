// Power cuts and crashes at every step of a purge, on a simulated disk: a write reaches the disk
// only once its file is synced; at a cut, every write since the last sync may be kept, lost or
// torn at any byte. The next run must give the purged file, or the file as it was; never a
// third state.
#include <gtest/gtest.h>

#include <random>

#include "purge/purge_file.h"
#include "purge/purge_journal.h"
#include "purge/record_compaction.h"
#include "purge/testing/cycle_generator.h"

namespace purge {
namespace {

struct Crash {};

// Counts the calls of a run and crashes before the one chosen.
struct Disk {
  int64_t calls = 0;
  int64_t crashBefore = -1;
  void Call() {
    if (calls++ == crashBefore) throw Crash{};
  }
};

enum class Cut { kLoseAll, kKeepAll, kSample };

class FaultyFile : public RandomFile {
 public:
  FaultyFile(Disk& disk, std::vector<uint8_t> bytes)
      : disk_(&disk), now_(bytes), durable_(std::move(bytes)) {}

  int64_t Size() override { return disk_->Call(), now_.Size(); }
  bool ReadAt(int64_t offset, void* buf, size_t n) override {
    disk_->Call();
    if (offset < unreadableTo && offset + static_cast<int64_t>(n) > unreadableFrom) return false;  // EIO
    return now_.ReadAt(offset, buf, n);
  }
  bool WriteAt(int64_t offset, const void* buf, size_t n) override {
    disk_->Call();
    const auto* p = static_cast<const uint8_t*>(buf);
    pending_.push_back({offset, std::vector<uint8_t>(p, p + n), -1});
    return now_.WriteAt(offset, buf, n);
  }
  bool Truncate(int64_t size) override {
    disk_->Call();
    pending_.push_back({0, {}, size});
    return now_.Truncate(size);
  }
  bool Reserve(int64_t) override { return disk_->Call(), true; }
  bool Sync() override {
    disk_->Call();
    durable_ = now_.Bytes();
    pending_.clear();
    return true;
  }

  // What the disk holds after a cut: the synced bytes, then each later change kept, lost or
  // (a write) torn at a byte, the size grown or not.
  void PowerCut(Cut cut, std::mt19937& rng) {
    MemoryFile after(durable_);
    for (const Change& c : pending_) {
      const int fate = cut == Cut::kKeepAll ? 0 : cut == Cut::kLoseAll ? 1 : static_cast<int>(rng() % 3);
      if (fate == 1) continue;
      if (c.truncateTo >= 0) {
        after.Truncate(c.truncateTo);
        continue;
      }
      size_t n = c.bytes.size();
      if (fate == 2) {
        n = rng() % (n + 1);
        if (rng() % 2 && c.offset + static_cast<int64_t>(c.bytes.size()) > after.Size()) {
          std::vector<uint8_t> zeros(c.bytes.size());
          after.WriteAt(c.offset + static_cast<int64_t>(n), zeros.data(), c.bytes.size() - n);
        }
      }
      after.WriteAt(c.offset, c.bytes.data(), n);
    }
    now_ = after;
    durable_ = after.Bytes();
    pending_.clear();
  }
  const std::vector<uint8_t>& Bytes() const { return now_.Bytes(); }
  int64_t unreadableFrom = 0, unreadableTo = 0;  // reads touching these bytes fail

 private:
  struct Change {
    int64_t offset;
    std::vector<uint8_t> bytes;
    int64_t truncateTo;
  };
  Disk* disk_;
  MemoryFile now_;
  std::vector<uint8_t> durable_;
  std::vector<Change> pending_;
};

// The recording, its journal and its name, as a purge run leaves them. The names change only
// through synced renames: each is one call, done or not.
struct World {
  int64_t stagingBytes = kStagingBytes;
  Disk disk;
  FaultyFile data;
  FaultyFile journal{disk, {}};
  bool dashName = false;  // the recording is named "---"
  bool journalExists = false;
  World(const std::vector<uint8_t>& input, int64_t staging) : stagingBytes(staging), data(disk, input) {}

  void PowerCut(Cut cut, std::mt19937& rng) {
    data.PowerCut(cut, rng);
    journal.PowerCut(cut, rng);
  }
  // A purge run as the program does it, file operations and renames.
  PurgeResult Purge() {
    if (dashName) {  // an interrupted purge: finish it
      if (!journalExists) return kNoJournal;
      std::array<char, 3> nameEnd;
      const PurgeResult r = ResumeOpenFile(
          data, journal, [] {}, nameEnd);
      if (r != kPurged) return r;
    } else {
      journalExists = false;  // a stale journal beside a whole file goes
      RewriteHooks hooks;
      hooks.openJournal = [&]() -> RandomFile* {
        disk.Call();
        journal = FaultyFile(disk, {});
        journalExists = true;
        return &journal;
      };
      hooks.beginRewrite = [&] { return disk.Call(), dashName = true; };
      hooks.stagingBytes = stagingBytes;
      const PurgeResult r = PurgeOpenFile(data, hooks);
      if (r != kPurged) return r;
    }
    disk.Call();
    dashName = false;
    disk.Call();
    journalExists = false;
    return kPurged;
  }
  // The same, crashing before call n (false when the run ended first).
  bool PurgeCrashingAt(int64_t n) {
    disk.calls = 0;
    disk.crashBefore = n;
    try {
      Purge();
    } catch (const Crash&) {
      return true;
    }
    disk.crashBefore = -1;
    return false;
  }
};

testing::GenSpec Wide(int16_t keep, int64_t records) {
  // 64 sampled channels and 20 logic channels, 18 of them sampled and kept: 66 values a record.
  testing::GenSpec s = testing::Channels(64, 4, keep);
  s.views = 3;
  s.logic.resize(20);
  for (int i = 18; i < 20; ++i) s.logic[i] = {false, 3};
  s.records = records;
  return s;
}

struct Case {
  const char* name;
  testing::GenSpec spec;
  int64_t stagingBytes;  // small slots: many steps of every kind in a small file
};

std::vector<Case> Cases() {
  testing::GenSpec old = Wide(16, 2500);  // an old file whose description grows
  old.version = 0.0f;
  old.records141 = 200;
  return {
      // Keeps 18 of 66 values: one staging slot of two chunks, then direct steps of several.
      {"FewKept", Wide(16, 12000), 100000},
      // Keeps 64 of 66: every step stages, beside a few records moved directly.
      {"MostKept", Wide(62, 7000), 32000},
      {"GrowingDescription", old, 64000},
  };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PurgeCrash : public ::testing::TestWithParam<Case> {};

// The outcome after a crash and as many runs as it takes: purged, or as it was.
void ExpectWholeAfterRecovery(World& w, const std::vector<uint8_t>& input,
                              const std::vector<uint8_t>& expected, const std::string& where) {
  const PurgeResult r = w.Purge();
  if (w.dashName) {
    EXPECT_TRUE(r == kJournalDamaged || r == kChangedSince || r == kNoJournal) << where << " " << r;
    EXPECT_TRUE(w.data.Bytes() == input) << where << ": left as it is, but changed";
  } else {
    // kNothingToPurge: the crash came after the file had its name back.
    EXPECT_TRUE(r == kPurged || r == kNothingToPurge) << where << " " << r;
    EXPECT_TRUE(w.data.Bytes() == expected) << where << ": not the purged file";
  }
}

TEST_P(PurgeCrash, EveryCrashPointGivesThePurgedFileOrTheOriginal) {
  const std::vector<uint8_t> input = testing::InputBytes(GetParam().spec);
  const std::vector<uint8_t> expected = testing::ExpectedBytes(GetParam().spec);
  World clean(input, GetParam().stagingBytes);
  ASSERT_EQ(clean.Purge(), kPurged);
  ASSERT_TRUE(clean.data.Bytes() == expected);
  const int64_t calls = clean.disk.calls;
  ASSERT_GT(calls, 30);

  std::mt19937 rng(7);
  int finished = 0;
  for (int64_t at = 0; at < calls; ++at) {
    for (Cut cut : {Cut::kLoseAll, Cut::kKeepAll, Cut::kSample, Cut::kSample}) {
      World w(input, GetParam().stagingBytes);
      ASSERT_TRUE(w.PurgeCrashingAt(at));
      w.PowerCut(cut, rng);
      const std::string where =
          "crash before call " + std::to_string(at) + ", cut " + std::to_string(static_cast<int>(cut));
      ExpectWholeAfterRecovery(w, input, expected, where);
      finished += !w.dashName;
    }
  }
  EXPECT_GT(finished, calls * 3) << "most interrupted purges are finished, not left";
}

TEST_P(PurgeCrash, CrashWhileFinishingAnInterruptedPurge) {
  const std::vector<uint8_t> input = testing::InputBytes(GetParam().spec);
  const std::vector<uint8_t> expected = testing::ExpectedBytes(GetParam().spec);
  World clean(input, GetParam().stagingBytes);
  ASSERT_EQ(clean.Purge(), kPurged);
  const int64_t calls = clean.disk.calls;

  std::mt19937 rng(11);
  for (int64_t at = calls / 3; at < calls; at += 3) {
    World w(input, GetParam().stagingBytes);
    ASSERT_TRUE(w.PurgeCrashingAt(at));
    w.PowerCut(Cut::kSample, rng);
    // The run that finishes it is cut too, at some point of its own.
    const int64_t again = static_cast<int64_t>(rng() % static_cast<uint32_t>(calls));
    if (w.PurgeCrashingAt(again)) w.PowerCut(Cut::kSample, rng);
    ExpectWholeAfterRecovery(w, input, expected,
                             "crash at " + std::to_string(at) + " then " + std::to_string(again));
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, PurgeCrash, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// A progress record that cannot be read (an I/O error, not a torn write) must not read as "no
// progress": a resume from the start would take records already moved for the originals.
TEST(PurgeResume, AnUnreadableProgressRecordLeavesTheFileForTheNextRun) {
  const testing::GenSpec spec = Wide(62, 7000);
  const std::vector<uint8_t> input = testing::InputBytes(spec);
  const std::vector<uint8_t> expected = testing::ExpectedBytes(spec);
  World clean(input, 32000);
  ASSERT_EQ(clean.Purge(), kPurged);
  World w(input, 32000);
  ASSERT_TRUE(w.PurgeCrashingAt(clean.disk.calls * 2 / 3));  // several steps done
  std::mt19937 rng(1);
  w.PowerCut(Cut::kKeepAll, rng);
  ASSERT_TRUE(w.dashName);
  JournalHeader h;
  ASSERT_TRUE(ReadJournalHeader(w.journal, h));
  const int64_t slots[2] = {h.ProgressOffset(0), h.ProgressOffset(1)};
  for (int64_t slot : slots) {
    const std::vector<uint8_t> before = w.data.Bytes();
    w.data.unreadableFrom = slot;
    w.data.unreadableTo = slot + 1;
    EXPECT_EQ(w.Purge(), kRewriteFailed);
    EXPECT_TRUE(w.data.Bytes() == before) << "touched after a read error";
    EXPECT_TRUE(w.dashName);
  }
  w.data.unreadableTo = 0;
  EXPECT_EQ(w.Purge(), kPurged);
  EXPECT_TRUE(w.data.Bytes() == expected);
}

TEST(PurgeJournal, TornOrForeignJournalIsDamaged) {
  const testing::GenSpec spec = Wide(16, 3000);
  const std::vector<uint8_t> input = testing::InputBytes(spec);
  MemoryFile f(input), journal;
  RewriteHooks hooks;
  hooks.openJournal = [&] { return &journal; };
  hooks.beginRewrite = [] { return false; };  // journal written, file untouched
  ASSERT_EQ(PurgeOpenFile(f, hooks), kNothingToPurge);
  std::array<char, 3> end;
  for (size_t at : {size_t{0}, size_t{20}, size_t{100}, size_t{580}, size_t{4100}}) {
    std::vector<uint8_t> bytes = journal.Bytes();
    bytes[at] ^= 0x40;
    MemoryFile torn(bytes), copy(input);
    EXPECT_EQ(ResumeOpenFile(
                  copy, torn, [] {}, end),
              kJournalDamaged)
        << at;
    EXPECT_TRUE(copy.Bytes() == input);
  }
  MemoryFile intact(journal.Bytes()), other(testing::InputBytes(Wide(16, 3001)));
  EXPECT_EQ(ResumeOpenFile(
                other, intact, [] {}, end),
            kChangedSince);
  MemoryFile copy(input);
  EXPECT_EQ(ResumeOpenFile(
                copy, intact, [] {}, end),
            kPurged);
  EXPECT_TRUE(copy.Bytes() == testing::ExpectedBytes(spec));
  EXPECT_EQ(std::string(end.data(), 3), "cyc");
}

}  // namespace
}  // namespace purge
