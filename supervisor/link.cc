#include "supervisor/link.h"

#include "gateway/gateway.h"

namespace supervisor {
namespace {

constexpr size_t kListReply = 260;

class GatewayConnection : public Connection {
 public:
  explicit GatewayConnection(plat::Pipe pipe) : pipe_(std::move(pipe)) {}
  bool List(std::vector<VarRecord>* records, int* session) override {
    return gateway::ListExchange(pipe_, kListReply, records, session);
  }
  int Changes(std::vector<VarRecord>* records) override {
    return gateway::ChangesExchange(pipe_, records);
  }
  bool Set(const std::string& request) override { return gateway::SendSetRequest(pipe_, request); }

 private:
  plat::Pipe pipe_;
};

class GatewayNet : public Network {
 public:
  std::unique_ptr<Connection> Open(const std::string& computer, plat::PipeError* error) override {
    plat::Pipe pipe = gateway::OpenGatewayPipe(computer);
    *error = pipe.LastError();
    if (!pipe.Valid()) return nullptr;
    return std::make_unique<GatewayConnection>(std::move(pipe));
  }
};

}  // namespace

std::unique_ptr<Network> GatewayNetwork() { return std::make_unique<GatewayNet>(); }

}  // namespace supervisor
