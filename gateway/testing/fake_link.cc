#include "gateway/testing/fake_link.h"

#include <cstring>

namespace gateway_testing {

VarRecord Record(const std::string& name, int type, float value, const std::string& text) {
  VarRecord r{};
  std::strncpy(r.name, name.c_str(), 24);
  r.type = type;
  r.state = kValid;
  if (type == kTypeText)
    std::strncpy(r.value, text.c_str(), kMaxTextLength);
  else
    std::memcpy(r.value, &value, sizeof value);
  return r;
}

bool FakeLink::List(std::vector<VarRecord>* records, int* session) {
  ++s_->lists;
  if (!s_->up || s_->failList) return false;
  *records = s_->list;
  *session = s_->session;
  return true;
}

int FakeLink::Changes(std::vector<VarRecord>* records) {
  ++s_->polls;
  records->clear();
  if (!s_->up) return -1;
  if (s_->failChanges > 0) return --s_->failChanges, -1;
  if (!s_->changes.empty()) {
    *records = s_->changes.front();
    s_->changes.pop_front();
  }
  return int(records->size());
}

bool FakeLink::Set(const std::string& request) {
  if (!s_->up) return false;
  s_->sets.push_back(request);
  return true;
}

std::shared_ptr<FakeServer> FakeConnector::Add(const std::string& computer) {
  auto s = std::make_shared<FakeServer>();
  servers[computer] = s;
  return s;
}

std::unique_ptr<gateway::Link> FakeConnector::Open(const std::string& computer, plat::PipeError* error) {
  opened.push_back(computer);
  auto it = servers.find(computer);
  *error = it == servers.end() ? plat::PipeError::BadNetPath : it->second->refusal;
  if (it == servers.end() || !it->second->up) return nullptr;
  return std::make_unique<FakeLink>(it->second);
}

}  // namespace gateway_testing
