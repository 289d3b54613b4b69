// The calls on variables: names, values, ramps, notification, states and parameters.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chanmgr/chanmgr.h"
#include "chanmgr/lock.h"
#include "chanmgr/name_index.h"
#include "chanmgr/notify.h"
#include "chanmgr/prefault.h"
#include "chanmgr/ramps.h"
#include "chanmgr/rows.h"
#include "platform/thread_queue.h"

using namespace chanmgr;

namespace {

bool ValidType(int type) { return type >= kTypeOnOff && type <= kTypeText; }

// Runs fn(table, row) under the lock for a live row; `fail` otherwise.
template <typename R, typename Fn>
R OnLiveRow(int index, R fail, Fn fn) {
  Table* t = Current();
  if (!t || index < 0 || index >= t->maxVar) return fail;
  PrefaultRow(*t, index);
  Locked lock(t);
  if (!lock || !LiveRow(*t, index)) return fail;
  return fn(*t, index);
}

int Hold(Table& t, int r) {
  int me = MyModule();
  // A full count stays full: a program that opens without closing keeps its hold for good.
  if (me >= 0 && t.locals[r].holds[me] != UINT16_MAX) {
    MarkTouched(t, r, me);
    SaveRow(t, r);
    ++t.locals[r].holds[me];
    Commit(t);
  }
  return r;
}

void WriteText(VarRecord& v, const void* value) {
  const char* text = value ? static_cast<const char*>(value) : "";
  size_t n = strnlen(text, kMaxTextLength);
  std::memset(v.value, 0, sizeof(v.value));
  std::memcpy(v.value, text, n);
}

// The one write path of SetV, DirectSetV and DSetVF.
bool Write(int index, const void* value, bool notify, float second, int32_t time, bool floatsOnly) {
  Table* t = Current();
  if (!t || index < 0 || index >= t->maxVar) return false;
  if (floatsOnly && !value) return false;
  PrefaultRow(*t, index);
  {
    Locked lock(t);
    if (!lock || !LiveRow(*t, index) || t->locals[index].locked) return false;
    VarRecord& v = t->rows[index];
    bool text = v.type == kTypeText;
    if (floatsOnly && text) return false;
    if (text) {
      SaveRecord(*t, index);
      WriteText(v, value);
      v.rampFlags = 0;
    } else {
      SaveNumber(*t, index);
      float f = 0;
      if (value) std::memcpy(&f, value, sizeof(f));
      if (time > 0) {
        StartRamp(v, f, second, time, notify, WallMs());
        t->header->rampsRunning = 1;
      } else {
        std::memcpy(v.value, &f, sizeof(f));
        v.rampFlags = 0;
      }
    }
    v.state = kValid;
    v.receiverMark = 0;
    v.receiverByte = 1;
    Commit(*t);
    if (notify) NotifyChange(*t, index, MyModule());
  }
  return true;
}

uint32_t ResolveThread(const uint32_t* threadId) { return threadId ? *threadId : plat::GetCurrentThreadId(); }

Subscriber* FindSub(RowLocal& l, uint32_t tid) {
  for (Subscriber& s : l.subs) {
    if (s.threadId == tid) return &s;
  }
  return nullptr;
}

}  // namespace

// ---- Names ----

namespace {

// The row of the variable of that name, with a hold for the calling module when `hold`.
int FindName(const char* name, bool hold) {
  NameKey key;
  if (!MakeKey(name, &key)) return kErrBadName;
  Table* t = Current();
  if (!t) return kErrNoTable;
  PrefaultName(*t, key);
  Locked lock(t);
  if (!lock) return kErrNoTable;
  int r = IndexFind(*t, key);
  if (r < 0) return kErrNotFound;
  return hold ? Hold(*t, r) : r;
}

}  // namespace

int SearchV(const char* name) { return FindName(name, false); }

int OpenV(const char* name) { return FindName(name, true); }

int OpenVn(int index) {
  if (!Current()) return kErrNoTable;
  return OnLiveRow(index, int(kErrNotFound), Hold);
}

int CreateV(const char* name, int type, bool shared) {
  NameKey key;
  if (!MakeKey(name, &key)) return kErrBadName;
  if (!ValidType(type)) return kErrBadType;
  Table* t = Current();
  if (!t) return kErrNoTable;
  int me = MyModule();
  if (me < 0) return kErrNoModule;
  Locked lock(t);
  if (!lock) return kErrNoTable;
  int r = CreateRow(*t, key, name, type, static_cast<uint8_t>(me), me);
  if (r >= 0 && shared) {
    SaveRecord(*t, r);
    t->rows[r].shared = 1;
    Commit(*t);
  }
  return r;
}

bool CloseV(int index, bool dropIfCreator) {
  Table* t = Current();
  if (!t) return false;
  int me = MyModule();
  Locked lock(t);
  return lock && DropHold(*t, index, me, dropIfCreator);
}

int GetTypeV(int index) {
  if (!Current()) return kErrNoTable;
  return OnLiveRow(index, int(kErrNotFound), [](Table& t, int r) { return t.rows[r].type; });
}

const char* GetNameV(int index) {
  thread_local char name[kMaxNameLength + 1];
  name[0] = 0;
  OnLiveRow(index, false, [](Table& t, int r) {
    std::memcpy(name, t.rows[r].name, kMaxNameLength);
    name[kMaxNameLength] = 0;
    return true;
  });
  return name;
}

// ---- Values ----

namespace {

// GetV under the lock.
int ReadValue(Table& t, int index, void* buffer, int size) {
  const RowLocal& l = t.locals[index];
  if (l.status != RowStatus::Live) {
    int me = l.status == RowStatus::Gone ? MyModule() : -1;
    return me >= 0 && l.holds[me] ? 3 : 0;
  }
  const VarRecord& v = t.rows[index];
  if (v.type == kTypeText) {
    size_t cap = size == 0 ? 4 : size_t(size);
    size_t n = strnlen(v.value, std::min(cap - 1, size_t(kMaxTextLength)));
    std::memcpy(buffer, v.value, n);
    static_cast<char*>(buffer)[n] = 0;
  } else {
    if (size != 0 && size < 4) return 0;
    std::memcpy(buffer, v.value, sizeof(float));
  }
  return v.state == kInError ? 2 : 1;
}

}  // namespace

int GetV(int index, void* buffer, int size) {
  Table* t = Current();
  if (!t || !buffer || size < 0 || index < 0 || index >= t->maxVar) return 0;
  PrefaultRow(*t, index);
  Locked lock(t);
  return lock ? ReadValue(*t, index, buffer, size) : 0;
}

int SearchReadV(const char* name, int* type, void* buffer, int size, int* result) {
  if (type) *type = kErrNotFound;
  if (result) *result = 0;
  NameKey key;
  if (!MakeKey(name, &key)) return kErrBadName;
  Table* t = Current();
  if (!t) return kErrNoTable;
  if (int peeked = PrefaultName(*t, key); peeked >= 0) PrefaultRow(*t, peeked);
  Locked lock(t);
  if (!lock) return kErrNoTable;
  int r = IndexFind(*t, key);
  if (r < 0) return kErrNotFound;
  if (type) *type = t->rows[r].type;
  if (result && buffer && size >= 0) *result = ReadValue(*t, r, buffer, size);
  return r;
}

bool SetV(int index, const void* value, bool notify, float second, int32_t time) {
  return Write(index, value, notify, second, time, false);
}

bool DirectSetV(int index, const float* value, bool notify) {
  return Write(index, value, notify, 0, 0, true);
}

bool DSetVF(int index, float value) { return Write(index, &value, true, 0, 0, true); }

int GetVCS(int index, float* value, float* second, uint32_t* time1, uint32_t* time2) {
  return OnLiveRow(index, 0, [&](Table& t, int r) {
    const VarRecord& v = t.rows[r];
    if (v.type == kTypeText) return 0;
    float now;
    std::memcpy(&now, v.value, sizeof(now));
    uint64_t wall = WallMs();
    uint64_t left = RampRemainingMs(v, wall);
    bool ramp = Ramping(v) && left > 0;
    uint32_t t1 = ramp ? static_cast<uint32_t>(wall / 1000) : 0;
    if (value) *value = now;
    if (second) *second = ramp ? v.rampTarget : now;
    if (time1) *time1 = t1;
    if (time2) *time2 = ramp ? t1 + static_cast<uint32_t>((left + 999) / 1000) : 0;
    return 1;
  });
}

float GetPenteV(int index) {
  return OnLiveRow(index, 0.0f, [](Table& t, int r) { return RampSlopePerMinute(t.rows[r]); });
}

float GetRemainTimeV(int index) {
  return OnLiveRow(index, 0.0f, [](Table& t, int r) {
    return static_cast<float>(RampRemainingMs(t.rows[r], WallMs()) / 1000.0);
  });
}

int GetStateV(int index) {
  if (!Current()) return kErrNoTable;
  return OnLiveRow(index, int(kErrNotFound), [](Table& t, int r) {
    return Ramping(t.rows[r]) && RampRemainingMs(t.rows[r], WallMs()) > 0 ? 1 : 0;
  });
}

// ---- Notification ----

bool SetVNotify(int index, bool on, const uint32_t* threadId) {
  uint32_t tid = ResolveThread(threadId);
  int me = MyModule();
  if (tid == 0 || me < 0) return false;
  // A thread that subscribes itself gets its queue now: a change posted before its first
  // GetMessage would otherwise find no queue and be lost.
  if (on && tid == plat::GetCurrentThreadId() && !plat::EnsureMessageQueue()) return false;
  return OnLiveRow(index, false, [&](Table& t, int r) {
    RowLocal& l = t.locals[r];
    Subscriber* s = FindSub(l, tid);
    if (on == (s != nullptr)) return true;
    if (on) s = FindSub(l, 0);
    if (!s && DropEndedSubscribers(t, r)) s = FindSub(l, 0);
    if (!s) return false;
    if (on) MarkTouched(t, r, me);
    SaveRow(t, r);
    *s = on ? Subscriber{tid, static_cast<uint8_t>(me), 0, {}} : Subscriber{};
    CountSubscribers(l);
    Commit(t);
    return true;
  });
}

bool DisableAutoNotify(int index, const uint32_t* threadId) {
  uint32_t tid = ResolveThread(threadId);
  if (tid == 0) return false;
  return OnLiveRow(index, false, [&](Table& t, int r) {
    Subscriber* s = FindSub(t.locals[r], tid);
    if (!s) return false;
    SaveRow(t, r);
    s->noOwnWrites = 1;
    Commit(t);
    return true;
  });
}

bool LockV(int index, bool writable) {
  return OnLiveRow(index, false, [&](Table& t, int r) {
    SaveRow(t, r);
    t.locals[r].locked = writable ? 0 : 1;
    Commit(t);
    return true;
  });
}

bool IsModuleCreateVar(int index) {
  int me = MyModule();
  return me >= 0 && OnLiveRow(index, false, [&](Table& t, int r) { return t.locals[r].creator == me; });
}

// ---- States, flags, parameters ----

bool SetErrorV(int index, int state) {
  if (state != kValid && state != kInError) return false;
  return OnLiveRow(index, false, [&](Table& t, int r) {
    SaveRecord(t, r);
    t.rows[r].state = static_cast<uint8_t>(state);
    Commit(t);
    return true;
  });
}

bool SetFlagsVoie(int index, uint16_t flags) {
  return OnLiveRow(index, false, [&](Table& t, int r) {
    SaveRecord(t, r);
    t.rows[r].shared = static_cast<uint8_t>(flags & 0xFF);
    t.rows[r].flagsHigh = static_cast<uint8_t>(flags >> 8);
    Commit(t);
    return true;
  });
}

bool NewParamsV(int index) {
  return OnLiveRow(index, false, [](Table& t, int r) { return t.locals[r].paramsNew != 0; });
}

namespace {

// The parameters the calling thread read last, so that it acknowledges only those.
struct ParamsRead {
  int index = -1;
  uint32_t post = 0;
};
thread_local ParamsRead t_paramsRead;

}  // namespace

const char* GetNewParamsV(int index) {
  thread_local char text[kMaxParamsLength + 1];
  text[0] = 0;
  OnLiveRow(index, false, [](Table& t, int r) {
    const RowLocal& l = t.locals[r];
    if (!l.paramsNew || l.paramSlot < 0) return false;
    std::memcpy(text, t.params[l.paramSlot].text, sizeof(text));
    text[kMaxParamsLength] = 0;
    t_paramsRead = ParamsRead{r, l.paramsPost};
    return true;
  });
  return text;
}

bool AcquitParamsV(int index) {
  return OnLiveRow(index, false, [](Table& t, int r) {
    RowLocal& l = t.locals[r];
    if (!l.paramsNew) return false;
    // Posted after this thread read the waiting ones: they stay for its next look.
    if (t_paramsRead.index == r && t_paramsRead.post != l.paramsPost) return false;
    t_paramsRead = ParamsRead{};
    int slot = l.paramSlot;
    SaveRow(t, r);
    l.paramsNew = 0;
    l.paramSlot = -1;
    Commit(t);
    if (slot >= 0) t.params[slot].used = 0;
    return true;
  });
}

uint32_t GetParamsGeneration() {
  Table* t = Current();
  return t ? t->header->paramsPosted.load(std::memory_order_acquire) : 0;
}

bool PostParamsV(int index, const char* text) {
  if (!text || strnlen(text, kMaxParamsLength + 1) > size_t(kMaxParamsLength)) return false;
  return OnLiveRow(index, false, [&](Table& t, int r) {
    ParamSlot* p = std::find_if(t.params, t.params + kParamSlots, [](const ParamSlot& s) { return !s.used; });
    if (p == t.params + kParamSlots) return false;
    // The new slot is filled before the row names it; the old one is freed after.
    std::memset(p->text, 0, sizeof(p->text));
    std::strcpy(p->text, text);
    p->used = 1;
    RowLocal& l = t.locals[r];
    int old = l.paramSlot;
    SaveRow(t, r);
    l.paramSlot = static_cast<int32_t>(p - t.params);
    l.paramsNew = 1;
    // Under the lock, so that a driver that saw the new generation finds the parameters.
    l.paramsPost = t.header->paramsPosted.fetch_add(1, std::memory_order_release) + 1;
    Commit(t);
    if (old >= 0) t.params[old].used = 0;
    return true;
  });
}
