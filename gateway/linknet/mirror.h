// The gateway client's mirroring rules: how the records of the remote table go into this PC's
// table, apart from the link that brings them.
#pragma once
#include <cstdint>

#include "chanmgr/chanmgr.h"

namespace linknet {

class Mirror {
 public:
  // notifyThread receives the change notifications of the mirrors (their local writes go back).
  explicit Mirror(uint32_t notifyThread) : notifyThread_(notifyThread) {}

  // The local variables with the shared flag: their changes reach the calling thread, except
  // those this client writes itself.
  void RegisterShared();
  // A record of the list: a new name is created and takes the whole record (a "~" name never);
  // a command variable ("ABCD.Command") is created locked and not mirrored; a name that exists
  // here takes only the value, and only when the local variable is shared and differs.
  void ApplyList(const VarRecord& rec);
  // A record of a changes reply: the mirror of a removed variable goes, a renamed one follows its
  // new name, a new name is created (not one that was removed); a variable this client did not
  // create takes only the value, and only when it is shared and differs.
  void ApplyChange(const VarRecord& rec);

 private:
  uint32_t notifyThread_;
};

}  // namespace linknet
