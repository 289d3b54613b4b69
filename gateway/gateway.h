// The variable pipe protocol, client side: what the supervisor and the gateway client share.
//
// A client opens the gateway pipe of a computer, asks once for the whole table ("__"), then
// periodically for what changed ("R_"), and writes single variables back ("V_name=value").
// Requests and reply headers are NUL-terminated texts, one message each; the records of a list
// or changes reply follow as one further message of n x 372 bytes, read in byte mode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "platform/pipe.h"

namespace gateway {

constexpr const char* kPipeName = "VOXWIN";
constexpr int kPipeInstances = 6;
constexpr size_t kRecordSize = sizeof(VarRecord);
constexpr size_t kMaxRequest = 1000;  // the server's request buffer, NUL included
constexpr size_t kMaxSetText = 219;   // characters after "V_" that a set request may hold
constexpr size_t kReadPiece = 32000;  // byte-mode reads of the records
constexpr uint8_t kFlagRemoved = 1;   // transport flags (record byte 367)
constexpr uint8_t kFlagRenamed = 2;
// A reply that announces more records than this is not believed (a table of a million rows is
// far beyond any site's); the exchange fails instead of allocating for it.
constexpr uint32_t kMaxRecordsPerReply = 1u << 20;

// Opens the gateway pipe of `computer` ("PC12" or "\\PC12") in message read mode; invalid on
// failure (LastError() says why: FileNotFound when no server runs, PipeBusy, BadNetPath...).
plat::Pipe OpenGatewayPipe(const std::string& computer);

// Reads n records into buffer (resized to n) in byte mode, in pieces of at most 32000 bytes,
// going on after MoreData, and switches back to message mode whatever happened. n = 0 reads
// nothing and is true.
bool ReadRecords(plat::Pipe& pipe, std::vector<VarRecord>* buffer, uint32_t n);

// The set request for local variable index: "V_" + name without its first `skip` characters +
// "=" + the value text of its type. false (and *out empty) for a bad index.
bool FormatSetRequest(int index, std::string* out, int skip);

// Writes a received record into local row index without notification, under the table lock:
// keeps the row's word B, copies bytes 50-366 (and the names when withNames is set and the
// row bears the record's name), sets the receiver mark and byte, clears the local blocks and
// sets word A and word B to the kept word B. The row's own transport flag, removed and
// name-change bytes (367-369) belong to this PC's pipe instances and are kept. Then, when
// notifyThread is given, subscribes it to the variable's later changes.
void CopyRecordIn(int index, const VarRecord& record, const uint32_t* notifyThread, bool withNames);

// ---- Exchanges (each one whole request and its reply) ------------------------------------------

// The count right after the two request characters of a reply header, and the session number
// after "session:" anywhere in it (0 when absent).
uint32_t ReplyCount(const char* reply, size_t len);
int ReplySession(const char* reply, size_t len);

// List exchange with a reply buffer of replyBuffer bytes (200 for the gateway client, 260 for
// the supervisor). false when the request failed, the reply is not a list reply or the records
// did not all come; *session is read from the header whenever one came.
bool ListExchange(plat::Pipe& pipe, size_t replyBuffer, std::vector<VarRecord>* records, int* session);

// Changes exchange: the number of records (0: nothing changed), -1 when the request failed or
// the reply is not a changes reply, -2 when the records did not all come.
int ChangesExchange(plat::Pipe& pipe, std::vector<VarRecord>* records);

// Sends a set request; the reply is read but not examined. false when the transaction failed.
bool SendSetRequest(plat::Pipe& pipe, const std::string& request);

// A name field of a record as text (at most 24 characters, even without its NUL).
std::string FieldName(const char (&field)[25]);

// The value a record carries, and whether it differs from local variable index (a text compare
// for a local text variable, a float compare otherwise); WriteRecordValue writes it with
// SetV(index, value, true, 0, 0).
bool RecordValueDiffers(int index, const VarRecord& record);
bool WriteRecordValue(int index, const VarRecord& record);

}  // namespace gateway
