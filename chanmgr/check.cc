#include "chanmgr/check.h"

#include <cstring>
#include <vector>

#include "chanmgr/name_index.h"

namespace chanmgr {
namespace {

bool Fail(std::string* why, const std::string& text) {
  *why = text;
  return false;
}

bool CheckLiveRow(const Table& t, int r, std::string* why) {
  const VarRecord& v = t.rows[r];
  const RowLocal& l = t.locals[r];
  std::string at = "row " + std::to_string(r) + ": ";
  NameKey key;
  if (strnlen(v.name, sizeof(v.name)) == sizeof(v.name) || !MakeKey(v.name, &key)) {
    return Fail(why, at + "bad name");
  }
  if (std::memcmp(key.folded, l.folded, sizeof(key.folded)) != 0 || key.hash != l.nameHash) {
    return Fail(why, at + "name and index key differ");
  }
  if (IndexFind(t, key) != r) return Fail(why, at + "not found by the index");
  if (v.type < kTypeOnOff || v.type > kTypeText) return Fail(why, at + "bad type");
  if (v.state != kValid && v.state != kInError) return Fail(why, at + "bad state");
  if (strnlen(v.value, sizeof(v.value)) == sizeof(v.value)) return Fail(why, at + "unended text");
  return true;
}

}  // namespace

bool CheckTable(const Table& t, std::string* why) {
  if (t.header->undo.parts.load() != 0) return Fail(why, "a change is half done");
  int live = 0, free = 0;
  std::vector<int> slotUse(kParamSlots, 0);
  for (int r = 0; r < t.maxVar; ++r) {
    const RowLocal& l = t.locals[r];
    if (l.status == RowStatus::Live) {
      ++live;
      if (!CheckLiveRow(t, r, why)) return false;
    } else if (t.rows[r].name[0] != 0) {
      return Fail(why, "row " + std::to_string(r) + ": named but not live");
    }
    free += l.status == RowStatus::Free;
    int subscribed = 0;
    for (const Subscriber& s : l.subs) subscribed += s.threadId != 0;
    if (l.subscribed != subscribed) return Fail(why, "row " + std::to_string(r) + ": subscriber count is wrong");
    if (l.paramSlot >= kParamSlots) return Fail(why, "bad parameter slot");
    if (l.paramSlot >= 0 && ++slotUse[l.paramSlot] > 1) return Fail(why, "parameter slot shared");
  }
  for (int s = 0; s < kParamSlots; ++s) {
    if (slotUse[s] && !t.params[s].used) return Fail(why, "parameter slot in use but free");
  }
  if (free != t.header->freeRows) return Fail(why, "free count is wrong");
  int indexed = 0;
  for (uint32_t i = 0; i <= t.header->indexMask; ++i) indexed += t.index[i].row >= 0;
  if (indexed != live) return Fail(why, "the index holds rows that are not live");
  return true;
}

}  // namespace chanmgr
