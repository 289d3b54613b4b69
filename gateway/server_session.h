// The gateway server's handling of one connection's requests, apart from the pipe and from the
// variable manager, so that it is tested and fuzzed on a table in memory. The texts it reads and
// writes are those of gateway/protocol.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"

namespace gateway {

// What the handlers need of the variable manager.
class VarTable {
 public:
  virtual ~VarTable() = default;
  virtual int Rows() = 0;                  // GetMAXVAR(), read once
  virtual bool Lock() = 0;                 // Access()
  virtual void Unlock() = 0;               // Release()
  virtual VarRecord* Table() = 0;          // GetPtrVar()
  virtual int Open(const char* name) = 0;  // OpenV
  virtual void Close(int index) = 0;       // CloseV(index, true)
  virtual int Type(int index) = 0;         // GetTypeV
  virtual bool SetNumeric(int index, float value, uint8_t flag, float second,
                          int32_t difference) = 0;        // SetV(index, &value, flag, ...)
  virtual bool SetText(int index, const char* text) = 0;  // SetV(index, text, true, 0, 0)
  virtual int Session() = 0;                              // GetSession()
};

// The variable manager of this instance behind that interface.
VarTable& ManagerTable();

// What the server writes back for one request.
struct Reply {
  bool answered = false;       // false: no reply at all
  std::string header;          // the header message with its NUL, empty when none
  const void* body = nullptr;  // then one message: the records, or "V_" for a set request
  size_t bodySize = 0;         // 0: nothing follows the header
  // The table could not be locked (its variable manager ended): nothing true can be answered,
  // and the connection ends, so that the client sees a failed exchange.
  bool tableGone = false;
};

// The server's side of one connected client on pipe instance `instance` (its bit in row bytes
// 368 and 369). Its snapshot of the table starts zero-filled, so a first changes request reports
// every row that is not all zeros.
class ServerSession {
 public:
  ServerSession(VarTable& table, int instance);
  // request: one message as read (at most kMaxRequest bytes); the text ends at its first NUL.
  // The reply stays valid until the next call.
  Reply Handle(const char* request, size_t size);

 private:
  Reply Set(const std::string& request);
  Reply List();
  Reply Changes();
  // Appends what a changes reply says of a row that differs from the client's snapshot.
  void AppendChange(const VarRecord& row, const VarRecord& seen, bool removed, bool renamed);

  VarTable& table_;
  uint8_t bit_;
  int rows_;
  std::vector<VarRecord> snapshot_, reply_;
};

}  // namespace gateway
