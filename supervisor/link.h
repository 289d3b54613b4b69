// The supervisor's side of the gateway pipes, behind an interface so that the poll and scan
// logic runs in tests without a network.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "platform/pipe.h"

namespace supervisor {

// One open gateway pipe to an equipment PC. Callers hold the pipe lock around every call.
class Connection {
 public:
  virtual ~Connection() = default;
  // The list exchange (reply buffer 260 bytes): false when it failed; *session from the header.
  virtual bool List(std::vector<VarRecord>* records, int* session) = 0;
  // The changes exchange: the record count, -1 when the request failed, -2 when the records
  // did not all come.
  virtual int Changes(std::vector<VarRecord>* records) = 0;
  // A set request; the reply is read and not examined.
  virtual bool Set(const std::string& request) = 0;
};

class Network {
 public:
  virtual ~Network() = default;
  // Logs on to the computer with the credential pairs and opens its gateway pipe; null when
  // either fails, *error then saying why (LogonFailure, TrustFailure, FileNotFound...).
  virtual std::unique_ptr<Connection> Open(const std::string& computer,
                                           plat::PipeError* error) = 0;
};

// The real network: the gateway transport (its log-on tries the credential pairs in order).
std::unique_ptr<Network> GatewayNetwork();

}  // namespace supervisor
