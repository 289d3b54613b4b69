// The table's inner pieces on a table in ordinary memory: name index, rows, undo and repair.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chanmgr/check.h"
#include "chanmgr/lock.h"
#include "chanmgr/modules.h"
#include "chanmgr/name_index.h"
#include "chanmgr/rows.h"
#include "chanmgr/table.h"
#include "platform/process.h"

namespace chanmgr {
namespace {

// A table of maxVar rows in heap memory (no lock taken: single thread).
class HeapTable {
 public:
  explicit HeapTable(int maxVar) {
    Header probe{};
    size_t size = LayoutTable(probe, maxVar);
    memory_.reset(new (std::align_val_t(64)) char[size]());
    auto* h = new (memory_.get()) Header{};
    LayoutTable(*h, maxVar);
    t_ = ViewTable(h);
    for (int r = 0; r < maxVar; ++r) t_.locals[r].paramSlot = -1;
    for (uint32_t i = 0; i <= h->indexMask; ++i) t_.index[i] = IndexSlot{-1, 0};
    h->freeRows = maxVar;
  }
  Table& operator*() { return t_; }
  Table* operator->() { return &t_; }

 private:
  struct Free {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t(64)); }
  };
  std::unique_ptr<char[], Free> memory_;
  Table t_;
};

// Created by module 0; holder -1: nobody holds it.
int Create(Table& t, const std::string& name, int holder = -1) {
  NameKey key;
  if (!MakeKey(name.c_str(), &key)) return kErrBadName;
  return CreateRow(t, key, name.c_str(), kTypeNumeric, 0, holder);
}

int Find(const Table& t, const std::string& name) {
  NameKey key;
  return MakeKey(name.c_str(), &key) ? IndexFind(t, key) : -1;
}

TEST(NameKey, FoldsCp1252AndRefusesBadNames) {
  NameKey a, b;
  ASSERT_TRUE(MakeKey("\xE9t\xE9_\x9A\xFF", &a));  // été_šÿ
  ASSERT_TRUE(MakeKey("\xC9T\xC9_\x8A\x9F", &b));  // ÉTÉ_ŠŸ
  EXPECT_EQ(std::memcmp(a.folded, b.folded, sizeof(a.folded)), 0);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_FALSE(MakeKey("", &a));
  EXPECT_FALSE(MakeKey(std::string(25, 'x').c_str(), &a));
  EXPECT_TRUE(MakeKey(std::string(24, 'x').c_str(), &a));
  EXPECT_FALSE(MakeKey("a\x01", &a));
  EXPECT_FALSE(MakeKey("a\x7F", &a));
  EXPECT_FALSE(MakeKey(nullptr, &a));
}

// Random creations and removals against a reference map, checked after every step.
TEST(NameIndex, AgreesWithAReferenceThroughChurn) {
  HeapTable t(200);
  std::map<std::string, int> ref;
  std::mt19937 rng(3);
  for (int step = 0; step < 20000; ++step) {
    std::string name = "N" + std::to_string(rng() % 300);
    NameKey key;
    MakeKey(name.c_str(), &key);
    std::string folded = key.folded;
    if (rng() % 2) {
      int r = Create(*t, name);
      if (ref.count(folded)) {
        ASSERT_EQ(r, kErrExists);
      } else if (ref.size() == 200) {
        ASSERT_EQ(r, kErrFull);
      } else {
        ASSERT_GE(r, 0);
        ref[folded] = r;
      }
    } else if (ref.count(folded)) {
      RemoveRow(*t, ref[folded]);
      ref.erase(folded);
    }
    ASSERT_EQ(Find(*t, name), ref.count(folded) ? ref[folded] : -1) << step;
  }
  std::string why;
  EXPECT_TRUE(CheckTable(*t, &why)) << why;
  for (auto& [folded, r] : ref) EXPECT_EQ(Find(*t, t->rows[r].name), r);
}

TEST(Rows, HoldsKeepARemovedRowUntilGivenBack) {
  HeapTable t(4);
  int r = Create(*t, "Prog_PlugIn", 0);
  ++t->locals[r].holds[5];  // another module holds it
  ASSERT_TRUE(DropHold(*t, r, 0, true));  // the creator closes: the variable goes
  EXPECT_EQ(t->locals[r].status, RowStatus::Gone);
  EXPECT_EQ(t->rows[r].removedBits, kAllPipeInstances);
  EXPECT_EQ(Find(*t, "prog_plugin"), -1);
  EXPECT_EQ(t->header->freeRows, 3);
  ASSERT_TRUE(DropHold(*t, r, 5, true));
  EXPECT_EQ(t->locals[r].status, RowStatus::Free);
  EXPECT_EQ(t->header->freeRows, 4);
  EXPECT_FALSE(DropHold(*t, r, 5, true)) << "no hold left";
}

// A module's traces are found through the rows it touched, not by walking the table.
TEST(Rows, TheRowsAModuleTouchedAreTheOnesItsSweepVisits) {
  HeapTable t(200);
  for (int i = 0; i < 150; ++i) Create(*t, "Other" + std::to_string(i));
  int made = CreateRow(*t, [] { NameKey k; MakeKey("Mine", &k); return k; }(), "Mine", kTypeNumeric, 7, 7);
  int held = Find(*t, "Other130");
  MarkTouched(*t, held, 7);
  ++t->locals[held].holds[7];
  std::vector<int> visited;
  ForEachTouched(*t, 7, [&](int r) { visited.push_back(r); });
  EXPECT_EQ(visited, (std::vector<int>{held, made}));
  visited.clear();
  ForEachTouched(*t, 7, [&](int r) { visited.push_back(r); });
  EXPECT_TRUE(visited.empty()) << "forgotten once visited";
  ForEachTouched(*t, 3, [&](int r) { visited.push_back(r); });
  EXPECT_TRUE(visited.empty()) << "a module that touched nothing visits nothing";
}

TEST(Rows, FreeRowsWithClearPipeBitsComeFirst) {
  HeapTable t(3);
  int a = Create(*t, "A");
  Create(*t, "B");
  Create(*t, "C");
  RemoveRow(*t, a);
  int b = Find(*t, "B");
  RemoveRow(*t, b);
  t->rows[b].removedBits = 0;  // reported to every pipe
  EXPECT_EQ(Create(*t, "D"), b);
  EXPECT_EQ(Create(*t, "E"), a) << "the last choice, once nothing else is free";
  EXPECT_EQ(t->rows[a].removedBits, kAllPipeInstances) << "still to be reported";
}

// A writer that dies half-way leaves its change to be undone; the index is rebuilt.
TEST(Repair, UndoesAHalfDoneChangeAndRebuildsTheIndex) {
  HeapTable t(8);
  int r = Create(*t, "Temper_V");
  float v = 21.5f;
  std::memcpy(t->rows[r].value, &v, 4);
  SaveRow(*t, r);
  // Half a rename: the name changed, the index and the local key not yet.
  std::strcpy(t->rows[r].name, "Half");
  t->index[t->locals[r].nameHash & t->header->indexMask].row = -1;
  std::string why;
  EXPECT_FALSE(CheckTable(*t, &why));
  Repair(*t);
  EXPECT_TRUE(CheckTable(*t, &why)) << why;
  EXPECT_STREQ(t->rows[r].name, "Temper_V");
  EXPECT_EQ(Find(*t, "TEMPER_V"), r);
  EXPECT_EQ(t->header->repairs, 1u);

  SaveNumber(*t, r);
  v = 99;
  std::memcpy(t->rows[r].value, &v, 4);
  t->rows[r].state = kInError;
  Repair(*t);
  std::memcpy(&v, t->rows[r].value, 4);
  EXPECT_EQ(v, 21.5f);
  EXPECT_EQ(t->rows[r].state, kValid);
}

// A module lives while its process runs: a pid taken again by another process, or a process that
// ended but is not yet reaped, is no longer the module's.
TEST(Modules, AliveMeansSamePidSameStartAndNotEnded) {
  ModuleEntry self{};
  self.used = 1;
  self.pid = getpid();
  self.startTime = plat::ProcessStartTime(self.pid).value_or(0);
  ASSERT_NE(self.startTime, 0u);
  EXPECT_TRUE(ModuleAlive(self));
  ModuleEntry reused = self;
  reused.startTime = self.startTime - 1;  // the pid's earlier owner
  EXPECT_FALSE(ModuleAlive(reused));
  int hold[2];
  ASSERT_EQ(pipe(hold), 0);
  pid_t child = fork();
  if (child == 0) {
    char c;
    close(hold[1]);
    _exit(read(hold[0], &c, 1) == 0 ? 0 : 1);  // ends when the parent closes its end
  }
  close(hold[0]);
  ModuleEntry ended = self;
  ended.pid = child;
  ended.startTime = plat::ProcessStartTime(child).value_or(0);
  EXPECT_TRUE(ModuleAlive(ended));
  close(hold[1]);
  // Ended, not yet reaped: a zombie is no module any more.
  for (int i = 0; i < 500 && plat::ProcessStartTime(child).value_or(0) != 0; ++i) usleep(10000);
  EXPECT_FALSE(ModuleAlive(ended));
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(ModuleAlive(ended));
}

}  // namespace
}  // namespace chanmgr
