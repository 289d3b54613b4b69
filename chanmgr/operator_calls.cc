// The operator's calls (chanctl): variables of the manager, removal, renaming, inspection.
#include <cstring>

#include "chanmgr/chanmgr.h"
#include "chanmgr/lock.h"
#include "chanmgr/name_index.h"
#include "chanmgr/ramps.h"
#include "chanmgr/rows.h"

using namespace chanmgr;

int CreateManagedV(const char* name, int type) {
  NameKey key;
  if (!MakeKey(name, &key)) return kErrBadName;
  if (type < kTypeOnOff || type > kTypeText) return kErrBadType;
  Table* t = Current();
  if (!t) return kErrNoTable;
  Locked lock(t);
  if (!lock) return kErrNoTable;
  return CreateRow(*t, key, name, type, kManagerModule, -1);
}

bool RemoveV(int index) {
  Table* t = Current();
  if (!t) return false;
  Locked lock(t);
  if (!lock || !LiveRow(*t, index)) return false;
  RemoveRow(*t, index);
  return true;
}

bool RenameV(int index, const char* newName) {
  NameKey key;
  Table* t = Current();
  if (!t || !MakeKey(newName, &key)) return false;
  Locked lock(t);
  if (!lock || !LiveRow(*t, index)) return false;
  int other = IndexFind(*t, key);
  if (other >= 0 && other != index) return false;
  SaveRow(*t, index);
  IndexErase(*t, index);
  VarRecord& v = t->rows[index];
  std::memcpy(v.formerName, v.name, sizeof(v.formerName));
  std::memset(v.name, 0, sizeof(v.name));
  std::strncpy(v.name, newName, kMaxNameLength);
  v.renamedBits |= kAllPipeInstances;
  RowLocal& l = t->locals[index];
  std::memcpy(l.folded, key.folded, sizeof(l.folded));
  l.nameHash = key.hash;
  IndexInsert(*t, index);
  Commit(*t);
  return true;
}

bool GetVarInfo(int index, VarInfo* out) {
  Table* t = Current();
  if (!t || !out) return false;
  Locked lock(t);
  if (!lock || !LiveRow(*t, index)) return false;
  const VarRecord& v = t->rows[index];
  const RowLocal& l = t->locals[index];
  *out = VarInfo{};
  std::memcpy(out->name, v.name, sizeof(out->name));
  out->name[kMaxNameLength] = 0;
  out->type = v.type;
  out->state = v.state;
  out->creator = l.creator == kNoCreator ? -1 : l.creator;
  out->holders = HoldCount(l);
  for (const Subscriber& s : l.subs) out->subscribers += s.threadId != 0;
  out->locked = l.locked != 0;
  out->ramping = Ramping(v) && RampRemainingMs(v, WallMs()) > 0;
  out->paramsWaiting = l.paramsNew != 0;
  return true;
}
