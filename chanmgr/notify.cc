#include "chanmgr/notify.h"

#include <cstring>

#include "platform/thread_queue.h"

namespace chanmgr {

void CollectPosts(const RowLocal& l, int writer, Posts* out) {
  out->count = 0;
  for (const Subscriber& s : l.subs) {
    if (s.threadId == 0 || (s.noOwnWrites && s.module == writer)) continue;
    out->threads[out->count++] = s.threadId;
  }
}

void SendPosts(const Posts& posts, int index, uint32_t bits) {
  for (int i = 0; i < posts.count; ++i) {
    plat::PostThreadMessage(posts.threads[i], kMsgChange, static_cast<uint64_t>(index),
                            static_cast<int64_t>(bits));
  }
}

uint32_t MessageBits(const VarRecord& v) {
  if (v.type == kTypeText) return 0;
  uint32_t bits;
  std::memcpy(&bits, v.value, sizeof(bits));
  return bits;
}

}  // namespace chanmgr
