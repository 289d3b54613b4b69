#include "chanmgr/name_index.h"

#include <array>
#include <cstring>

#include "platform/codepage.h"

namespace chanmgr {
namespace {

const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = plat::Cp1252Upper(static_cast<char>(i));
    return t;
  }();
  return table;
}

uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  return h ^ (h >> 16);
}

}  // namespace

char FoldChar(char c) { return FoldTable()[static_cast<unsigned char>(c)]; }

bool MakeKey(const char* name, NameKey* key) {
  if (!name) return false;
  const auto& fold = FoldTable();
  uint32_t h = 2166136261u;
  int n = 0;
  for (; name[n]; ++n) {
    unsigned char c = static_cast<unsigned char>(name[n]);
    if (n == kMaxNameLength || c < 0x20 || c == 0x7F) return false;
    char f = fold[c];
    key->folded[n] = f;
    h = (h ^ static_cast<unsigned char>(f)) * 16777619u;
  }
  if (n == 0) return false;
  std::memset(key->folded + n, 0, sizeof(key->folded) - n);
  key->hash = Mix(h);
  return true;
}

int IndexFind(const Table& t, const NameKey& key) {
  uint32_t mask = t.header->indexMask;
  for (uint32_t i = key.hash & mask;; i = (i + 1) & mask) {
    const IndexSlot& s = t.index[i];
    if (s.row < 0) return -1;
    if (s.hash == key.hash && std::memcmp(t.locals[s.row].folded, key.folded, sizeof(key.folded)) == 0) {
      return s.row;
    }
  }
}

void IndexInsert(Table& t, int row) {
  uint32_t mask = t.header->indexMask;
  uint32_t hash = t.locals[row].nameHash;
  uint32_t i = hash & mask;
  while (t.index[i].row >= 0) i = (i + 1) & mask;
  t.index[i] = IndexSlot{row, hash};
}

void IndexErase(Table& t, int row) {
  uint32_t mask = t.header->indexMask;
  uint32_t i = t.locals[row].nameHash & mask;
  while (t.index[i].row != row) {
    if (t.index[i].row < 0) return;
    i = (i + 1) & mask;
  }
  // Backward-shift deletion: pull later entries of the probe run into the hole.
  for (uint32_t j = (i + 1) & mask;; j = (j + 1) & mask) {
    const IndexSlot s = t.index[j];
    if (s.row < 0) break;
    uint32_t home = s.hash & mask;
    bool movable = ((j - home) & mask) >= ((j - i) & mask);
    if (movable) {
      t.index[i] = s;
      i = j;
    }
  }
  t.index[i] = IndexSlot{-1, 0};
}

void IndexRebuild(Table& t) {
  for (uint32_t i = 0; i <= t.header->indexMask; ++i) t.index[i] = IndexSlot{-1, 0};
  for (int r = 0; r < t.maxVar; ++r) {
    if (t.locals[r].status == RowStatus::Live) IndexInsert(t, r);
  }
}

}  // namespace chanmgr
