// The client operations on this PC's table that the gateway client and the supervisor share:
// the set request of a local variable, and the writing of a received record into a local row.
// The texts are gateway/protocol.h's; the exchanges with a server are gateway/link.h's.
#pragma once
#include <cstdint>
#include <string>

#include "chanmgr/chanmgr.h"
#include "gateway/protocol.h"

namespace gateway {

constexpr int kPipeInstances = 6;

// The set request for local variable index (its value read from the table into a SetValue):
// "V_" + name without its first `skip` characters + "=" + the value text of its type. false
// (and *out empty) for a bad index.
bool FormatSetRequest(int index, std::string* out, int skip);

// Writes a received record into local row index without notification, under the table lock:
// keeps the row's word B, copies bytes 50-366 (and the names when withNames is set and the
// row bears the record's name), sets the receiver mark and byte, clears the local blocks and
// sets word A and word B to the kept word B. The row's own transport flag, removed and
// name-change bytes (367-369) belong to this PC's pipe instances and are kept. Then, when
// notifyThread is given, subscribes it to the variable's later changes.
void CopyRecordIn(int index, const VarRecord& record, const uint32_t* notifyThread, bool withNames);

// The value a record carries, and whether it differs from local variable index (a text compare
// for a local text variable, a float compare otherwise); WriteRecordValue writes it with
// SetV(index, value, true, 0, 0).
bool RecordValueDiffers(int index, const VarRecord& record);
bool WriteRecordValue(int index, const VarRecord& record);

}  // namespace gateway
