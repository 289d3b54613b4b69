#include "sim/gpibsim/bus_server.h"

#include <atomic>
#include <memory>
#include <thread>

#include "hw/gpib/sim_link.h"

namespace gpibsim {
namespace {

void ServeLink(Bus& bus, std::unique_ptr<gpib::sim::Link> link, int id) {
  std::string payload;
  gpib::sim::Request request;
  while (link->Receive(&payload) && gpib::sim::DecodeRequest(payload, &request)) {
    if (!link->Send(gpib::sim::EncodeReply(bus.Serve(id, request)))) break;
  }
  bus.LinkGone(id);
}

}  // namespace

bool ServeBus(Bus& bus, const std::string& socketPath, std::string* why) {
  std::shared_ptr<gpib::sim::Listener> listener = gpib::sim::Listener::Listen(socketPath, why);
  if (!listener) return false;
  std::thread([&bus, listener] {
    int next = 0;
    while (auto link = listener->Accept()) std::thread(ServeLink, std::ref(bus), std::move(link), next++).detach();
  }).detach();
  return true;
}

}  // namespace gpibsim
