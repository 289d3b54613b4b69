// The simulated backend: each call is one request to gpibsim and its reply. The link opens at
// ibfind; once it is lost every call fails with EDVR until an ibfind reaches a simulator again.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "hw/gpib/backends.h"
#include "hw/gpib/sim_link.h"

namespace gpib::detail {
namespace {

using sim::Op;

class SimulatedLibrary : public ThreadStatusLibrary {
 public:
  explicit SimulatedLibrary(std::string path) : path_(std::move(path)) {}

  int ibfind(const char* name) override {
    std::lock_guard lock(mu_);
    if (!link_) {
      std::string why;
      link_ = sim::Link::Connect(path_, &why);
      if (!link_) {
        TellProblem(why);
        Fail(EDVR);
        return -1;
      }
    }
    sim::Request r{Op::Find, 0, 0, 0, name ? name : ""};
    return CallLocked(r).result;
  }
  int ibrsc(int ud, int v) override { return Call({Op::Rsc, ud, v, 0, {}}).result; }
  int ibask(int ud, int option, int* value) override {
    sim::Reply r = Call({Op::Ask, ud, option, 0, {}});
    if (!(r.sta & ERR) && value) *value = r.value;
    return r.result;
  }
  int ibonl(int ud, int v) override { return Call({Op::Onl, ud, v, 0, {}}).result; }
  int ibconfig(int ud, int option, int value) override { return Call({Op::Config, ud, option, value, {}}).result; }
  int ibwait(int ud, int mask) override { return Call({Op::Wait, ud, mask, 0, {}}).result; }
  int ibeos(int ud, int v) override { return Call({Op::Eos, ud, v, 0, {}}).result; }
  int ibrd(int ud, void* buffer, long count) override {
    if (count < 0 || (count > 0 && !buffer)) return Fail(EARG);
    int32_t asked = static_cast<int32_t>(std::min<long>(count, sim::kMaxData));
    sim::Reply r = Call({Op::Rd, ud, asked, 0, {}});
    size_t n = std::min(r.data.size(), static_cast<size_t>(asked));
    if (n) std::memcpy(buffer, r.data.data(), n);
    return r.result;
  }
  int ibwrt(int ud, const void* data, long count) override {
    if (count < 0 || (count > 0 && !data) || count > static_cast<long>(sim::kMaxData)) return Fail(EARG);
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(count));
    return Call({Op::Wrt, ud, 0, 0, std::move(bytes)}).result;
  }

 private:
  sim::Reply Call(const sim::Request& r) {
    std::lock_guard lock(mu_);
    return CallLocked(r);
  }

  sim::Reply CallLocked(const sim::Request& request) {
    sim::Reply reply;
    std::string payload;
    if (link_ && link_->Send(sim::EncodeRequest(request)) && link_->Receive(&payload) &&
        sim::DecodeReply(payload, &reply)) {
      Record(reply.sta, reply.err, reply.cnt);
      return reply;
    }
    if (link_) TellProblem("the GPIB simulator at " + path_ + " has gone");
    link_.reset();
    reply.result = request.op == Op::Find ? -1 : ERR;
    reply.sta = ERR;
    Fail(EDVR);
    return reply;
  }

  std::string path_;
  std::mutex mu_;  // one call at a time on the link
  std::unique_ptr<sim::Link> link_;
};

}  // namespace

std::unique_ptr<Library> MakeSimulated(std::string socketPath) {
  return std::make_unique<SimulatedLibrary>(std::move(socketPath));
}

}  // namespace gpib::detail
