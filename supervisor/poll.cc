// The poll thread: each equipment's full list once, then its changes every third tick, with the
// mirrors kept in step and the equipment dropped after repeated failures.
#include <cstring>

#include "chanmgr/chanmgr.h"
#include "gateway/gateway.h"
#include "platform/codepage.h"
#include "platform/threads.h"
#include "supervisor/supervisor.h"

namespace supervisor {
namespace {

bool IsText(int type) { return type == kTypeText; }

}  // namespace

void Supervisor::PollTick() {
  ++ticks_;
  for (int i = 0; i < kMaxEquipment; ++i) {
    EquipmentSlot* s;
    {
      // Only this thread deletes slots: the pointer stays good after the lock.
      std::lock_guard<std::mutex> lock(tableLock_);
      s = table_[i];
    }
    if (!s) continue;
    bool open;
    {
      std::lock_guard<std::mutex> lock(pipeLock_);
      open = s->pipe != nullptr;
    }
    if (open) PollSlot(i, *s);
  }
}

void Supervisor::PollSlot(int i, EquipmentSlot& s) {
  if (!s.listed) {
    s.listed = FetchEquipmentList(i);
    if (!s.listed) DisconnectEquipment(i);
    return;
  }
  if (uint32_t(i) % 3 != ticks_ % 3 && s.failures == 0) return;
  if (PollEquipment(i) >= 0) {
    s.failures = 0;
    return;
  }
  if (++s.failures < kFailureLimit) return;
  {
    std::lock_guard<std::mutex> lock(pipeLock_);
    s.pipe.reset();
  }
  // Opened outside the pipe lock: a connection to a silent computer must not stall the others.
  std::unique_ptr<gateway::Link> fresh = OpenEquipment(s.computer);
  if (fresh) {
    {
      std::lock_guard<std::mutex> lock(pipeLock_);
      if (!s.pipe) s.pipe = std::move(fresh);
    }
    if (PollEquipment(i) >= 0) {
      s.failures = 0;
      return;
    }
  }
  DisconnectEquipment(i);
}

bool Supervisor::FetchEquipmentList(int i) {
  EquipmentSlot& s = *table_[i];
  std::vector<VarRecord> records;
  int session = 0;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(pipeLock_);
    ok = s.pipe && s.pipe->List(&records, &session);
    if (ok)
      for (const VarRecord& r : records) ApplyListRecord(i, s, r);
  }
  if (ok && settings_.dynamic) {
    std::lock_guard<std::mutex> lock(tableLock_);  // the message loop reads it
    CreateCommandVariable(s, false);
  }
  s.session = session;
  if (session != 0) StartLocate(i, s);
  return ok;
}

void Supervisor::ApplyListRecord(int slotNo, EquipmentSlot& s, const VarRecord& r) {
  std::string name = gateway::FieldName(r.name);
  if (name.empty() || name[0] == '~') return;
  int k = s.NameIndex(name);
  if (k < 0 || s.mirrors[size_t(k)] >= 0) return;
  std::string local = s.prefix + name;
  int m = CreateV(local.c_str(), r.type, false);
  if (m < 0 && !settings_.dynamic) {
    m = OpenV(local.c_str());
    if (m >= 0 && IsText(GetTypeV(m)) != IsText(r.type)) {
      CloseV(m, false);
      m = -1;
    }
  }
  if (m < 0) return;
  s.mirrors[size_t(k)] = m;
  map_.Set(m, slotNo);
  gateway::CopyRecordIn(m, r, &mainThread_, false);
}

int Supervisor::PollEquipment(int i) {
  EquipmentSlot& s = *table_[i];
  std::vector<VarRecord> records;
  std::lock_guard<std::mutex> lock(pipeLock_);
  if (!s.pipe) return -1;
  int n = s.pipe->Changes(&records);
  if (n < 0) return n;
  for (const VarRecord& r : records) ApplyChangeRecord(i, s, r);
  return n > 0 ? 1 : 0;
}

void Supervisor::ApplyChangeRecord(int slotNo, EquipmentSlot& s, const VarRecord& r) {
  std::string name = gateway::FieldName(r.name);
  bool removed = (r.transportFlags & gateway::kFlagRemoved) != 0;
  bool renamed = (r.transportFlags & gateway::kFlagRenamed) != 0;
  // A renamed variable leaves its mirror under the former name, which goes like a removed one;
  // the new name is mirrored afresh when it is listed.
  if (renamed) {
    int former = s.NameIndex(gateway::FieldName(r.formerName));
    if (former >= 0) CloseMirror(s, size_t(former));
  }
  int k = s.NameIndex(name);
  if (k < 0) return;
  int& m = s.mirrors[size_t(k)];
  if (removed) {
    // The row may already hold another variable: nothing of it belongs to this name.
    if (m >= 0) CloseMirror(s, size_t(k));
    return;
  }
  if (m < 0) {
    if (name[0] == '~') return;
    std::string local = s.prefix + name;
    m = CreateV(local.c_str(), r.type, false);
    if (m < 0) {
      m = -1;
      return;
    }
    map_.Set(m, slotNo);
  }
  gateway::CopyRecordIn(m, r, &mainThread_, false);
  if (warningMsg_ >= 0 && IsText(r.type) && plat::Cp1252EqualNoCase(name, kWarningMsg)) RelayWarning(s, r);
}

void Supervisor::RelayWarning(const EquipmentSlot& s, const VarRecord& r) {
  char text[kMaxTextLength + 1];
  std::memcpy(text, r.value, kMaxTextLength);
  text[kMaxTextLength] = 0;
  // "=..." is the supervisor's own signed message coming back: it stays as it is.
  std::string out = text;
  if (text[0] != 0 && text[0] != '=') out = std::string(1, text[0]) + "[" + s.computer + "]" + (text + 1);
  if (out.size() > size_t(kMaxTextLength)) out.resize(kMaxTextLength);
  char local[kMaxTextLength + 1] = "";
  GetV(warningMsg_, local, sizeof local);
  if (out != local) SetV(warningMsg_, out.c_str(), true, 0, 0);
}

void Supervisor::CloseMirror(EquipmentSlot& s, size_t k) {
  int m = s.mirrors[k];
  if (m < 0) return;
  SetErrorV(m, kInError);
  CloseV(m, true);
  map_.Clear(m);
  s.mirrors[k] = -1;
}

void Supervisor::DisconnectEquipment(int i) {
  std::lock_guard<std::mutex> table(tableLock_);
  EquipmentSlot* s = table_[i];
  if (!s) return;
  {
    std::lock_guard<std::mutex> lock(pipeLock_);
    s->pipe.reset();
  }
  for (size_t k = 0; k < s->mirrors.size(); ++k) CloseMirror(*s, k);
  if (settings_.dynamic) {
    if (s->command >= 0) CloseV(s->command, true);
    table_.Remove(i);
    return;
  }
  s->listed = false;
  s->failures = 0;
  if (s->command >= 0) SetErrorV(s->command, kInError);
}

void Supervisor::StartLocate(int slotNo, const EquipmentSlot& s) {
  ++locating_;
  std::string computer = s.computer;
  int session = s.session;
  uint64_t serial = s.serial;
  bool started = plat::StartThread(
      [this, computer, session, slotNo, serial] {
        LocateEquipmentDir(computer, session, slotNo, serial);
        --locating_;
      },
      plat::ThreadPriority::Idle);
  if (!started) --locating_;
}

}  // namespace supervisor
