// The three ends a simulated line instrument can answer on.
#include <atomic>
#include <utility>

#include "platform/clock.h"
#include "platform/tcp_socket.h"
#include "platform/testing/pty_line.h"
#include "sim/line/line_sim.h"
#include "sim/transmitter/sim_com_port.h"

namespace sim {
namespace {

class PtyLineEnd : public LineEnd {
 public:
  explicit PtyLineEnd(const std::string& link) : pty_(link) {}
  bool Ok() const override { return pty_.Ok(); }
  std::string Read(uint32_t waitMs) override {
    uint32_t start = plat::timeGetTime();
    for (;;) {
      std::string got = pty_.ReadAvailable();
      if (!got.empty() || plat::timeGetTime() - start >= waitMs) return got;
      plat::Sleep(1);
    }
  }
  bool Write(std::string_view bytes) override { return pty_.Write(bytes); }

 private:
  plat::testing::PtyLine pty_;
};

class ComLineEnd : public LineEnd {
 public:
  ComLineEnd(int n, const std::string& settings) : port_(n, settings) {}
  bool Ok() const override { return port_.Ok(); }
  std::string Read(uint32_t waitMs) override { return port_.Read(waitMs); }
  bool Write(std::string_view bytes) override { return port_.Write(bytes); }

 private:
  SimComPort port_;
};

class TcpLineEnd : public LineEnd {
 public:
  TcpLineEnd(const std::string& address, uint16_t port)
      : listener_(plat::TcpListener::Listen(address, port)) {}
  bool Ok() const override { return listener_.Valid(); }
  uint16_t Port() const override { return listener_.Port(); }
  int Connections() const override { return connections_; }
  std::string Read(uint32_t waitMs) override {
    // A converter serves the newest client: a new connection replaces the current one.
    plat::TcpSocket next = listener_.Accept(peer_.Valid() ? 0 : waitMs);
    if (next.Valid()) {
      peer_ = std::move(next);
      peer_.SetReceiveTimeout(waitMs ? waitMs : 1);
      ++connections_;
    }
    if (!peer_.Valid()) return {};
    char bytes[512];
    uint32_t got = 0;
    plat::RecvStatus s = peer_.Receive(bytes, sizeof bytes, &got);
    if (s == plat::RecvStatus::Closed || s == plat::RecvStatus::Failed) peer_.Close();
    return std::string(bytes, got);
  }
  bool Write(std::string_view bytes) override {
    return peer_.Valid() && peer_.Send(bytes.data(), static_cast<uint32_t>(bytes.size())) >= 0;
  }
  void Drop() override { peer_.Close(); }

 private:
  plat::TcpListener listener_;
  plat::TcpSocket peer_;
  std::atomic<int> connections_{0};
};

}  // namespace

std::unique_ptr<LineEnd> PtyEnd(const std::string& linkPath) {
  return std::make_unique<PtyLineEnd>(linkPath);
}

std::unique_ptr<LineEnd> ComEnd(int n, const std::string& settings) {
  return std::make_unique<ComLineEnd>(n, settings);
}

std::unique_ptr<LineEnd> TcpEnd(const std::string& address, uint16_t port) {
  return std::make_unique<TcpLineEnd>(address, port);
}

}  // namespace sim
