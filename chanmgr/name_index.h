// The name index: open addressing with linear probing over folded names, so that OpenV and
// SearchV cost one hash and, as a rule, one row comparison. Only written under the table lock;
// derived from the rows, so that a repair can rebuild it.
#pragma once
#include <cstdint>

#include "chanmgr/table.h"

namespace chanmgr {

struct NameKey {
  char folded[kMaxNameLength + 1];
  uint32_t hash;
};

// Folds and hashes a name; false for a name that cannot be a variable's (empty, too long,
// control characters, null).
bool MakeKey(const char* name, NameKey* key);

// The cp1252 case folding used for names (upper case).
char FoldChar(char c);

// Row of the live variable of that key, or -1.
int IndexFind(const Table& t, const NameKey& key);
// Enters row (its local folded name and hash must be set); the index never fills, being twice
// the table.
void IndexInsert(Table& t, int row);
void IndexErase(Table& t, int row);
// Rebuilds the whole index from the live rows.
void IndexRebuild(Table& t);

}  // namespace chanmgr
