// Gateway servers without a network, for the tests of the gateway's clients (the supervisor,
// Linknet): each fake server holds its list and the changes its next polls give, and records
// what it was sent; the fake connector opens links to them by computer name.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "gateway/link.h"

namespace gateway_testing {

// A record as a server sends it: a named variable of type with a value (or text), valid.
VarRecord Record(const std::string& name, int type, float value = 0, const std::string& text = "");

// One computer's gateway server.
struct FakeServer {
  bool up = true;
  plat::PipeError refusal = plat::PipeError::FileNotFound;  // why it cannot be opened while down
  int session = 0;
  std::vector<VarRecord> list;
  std::deque<std::vector<VarRecord>> changes;  // one entry per changes request; none left: "R_0"
  int failChanges = 0;                         // the next n changes requests fail
  bool failList = false;                       // the list request fails (the server says nothing)
  std::vector<std::string> sets;
  int lists = 0, polls = 0;
};

class FakeLink : public gateway::Link {
 public:
  explicit FakeLink(std::shared_ptr<FakeServer> s) : s_(std::move(s)) {}
  bool List(std::vector<VarRecord>* records, int* session) override;
  int Changes(std::vector<VarRecord>* records) override;
  bool Set(const std::string& request) override;

 private:
  std::shared_ptr<FakeServer> s_;
};

class FakeConnector : public gateway::Connector {
 public:
  std::shared_ptr<FakeServer> Add(const std::string& computer);
  // Unknown computers are refused with BadNetPath; a server that is down with its refusal.
  std::unique_ptr<gateway::Link> Open(const std::string& computer, plat::PipeError* error) override;
  std::map<std::string, std::shared_ptr<FakeServer>> servers;
  std::vector<std::string> opened;  // every computer asked for, in order
};

}  // namespace gateway_testing
