// The client side of the gateway pipe: one link to one computer's server, behind an interface so
// that the gateway client and the supervisor run their mirroring in tests against a fake server
// (gateway/testing/fake_link.h), and its implementation on the pipe.
//
// A link is used by one thread at a time (its users hold a lock around every call). Each call is
// one whole exchange: the request, its reply header and the records that follow (read in byte
// mode, in pieces of at most 32000 bytes).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "platform/pipe.h"

namespace gateway {

class Link {
 public:
  virtual ~Link() = default;
  // The list exchange: false when the request failed, the reply is not a list reply or the
  // records did not all come; *session is read from the header whenever one came.
  virtual bool List(std::vector<VarRecord>* records, int* session) = 0;
  // The changes exchange: the number of records (0: nothing changed), -1 when the request failed
  // or the reply is not a changes reply, -2 when the records did not all come.
  virtual int Changes(std::vector<VarRecord>* records) = 0;
  // A set request; its reply is read but not examined. false when the transaction failed.
  virtual bool Set(const std::string& request) = 0;
};

// Opens links: the log-on (the transport tries the credential pairs in order) and the pipe.
class Connector {
 public:
  virtual ~Connector() = default;
  // The link to computer ("PC12" or "\\PC12"); null when it cannot be opened, *error then saying
  // why (FileNotFound when no server runs, PipeBusy, BadNetPath, LogonFailure, TrustFailure...).
  virtual std::unique_ptr<Link> Open(const std::string& computer, plat::PipeError* error) = 0;
};

// The real network. listReply is the user's reply buffer of a list exchange: 200 bytes for the
// gateway client, 260 for the supervisor (a longer header fails the exchange).
std::unique_ptr<Connector> PipeConnector(size_t listReply);

// ---- The exchanges on an open pipe (what the pipe link does; tests mix them with raw requests) --

// Opens the gateway pipe of computer in message read mode; invalid on failure (LastError() says why).
plat::Pipe OpenGatewayPipe(const std::string& computer);
bool ListExchange(plat::Pipe& pipe, size_t listReply, std::vector<VarRecord>* records, int* session);
int ChangesExchange(plat::Pipe& pipe, std::vector<VarRecord>* records);
bool SendSetRequest(plat::Pipe& pipe, const std::string& request);

}  // namespace gateway
