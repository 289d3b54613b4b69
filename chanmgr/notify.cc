#include "chanmgr/notify.h"

#include <cstring>

#include "chanmgr/lock.h"
#include "chanmgr/rows.h"
#include "platform/process.h"
#include "platform/thread_queue.h"

namespace chanmgr {
namespace {

uint32_t MessageBits(const VarRecord& v) {
  if (v.type == kTypeText) return 0;
  uint32_t bits;
  std::memcpy(&bits, v.value, sizeof(bits));
  return bits;
}

// A subscriber's thread has ended when it has no queue and is no thread of its module's
// process (a TID may be taken again, but not within the process while it runs).
bool SubscriberEnded(const Table& t, const Subscriber& s) {
  if (plat::PendingMessages(s.threadId) >= 0) return false;
  if (s.module >= kMaxModules || !t.header->modules[s.module].used) return true;
  return !plat::ThreadMayRun(t.header->modules[s.module].pid, s.threadId);
}

}  // namespace

bool DropEndedSubscribers(Table& t, int r) {
  RowLocal& l = t.locals[r];
  bool any = false;
  for (const Subscriber& s : l.subs) any |= s.threadId != 0 && SubscriberEnded(t, s);
  if (!any) return false;
  SaveRow(t, r);
  for (Subscriber& s : l.subs) {
    if (s.threadId != 0 && SubscriberEnded(t, s)) s = Subscriber{};
  }
  CountSubscribers(l);
  Commit(t);
  return true;
}

void NotifyChange(Table& t, int r, int writer) {
  const RowLocal& l = t.locals[r];
  if (l.subscribed == 0) return;  // most variables: nothing to look through
  uint32_t bits = MessageBits(t.rows[r]);
  bool failed = false;
  for (const Subscriber& s : l.subs) {
    if (s.threadId == 0 || (s.noOwnWrites && s.module == writer)) continue;
    failed |= !plat::PostThreadMessage(s.threadId, kMsgChange, static_cast<uint64_t>(r),
                                       static_cast<int64_t>(bits), WakesAfterUnlock());
  }
  if (failed) DropEndedSubscribers(t, r);
}

}  // namespace chanmgr
