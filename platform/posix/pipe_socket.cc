// Sockets with time limits, the plain stream and the message framing of the pipe transport.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/pipe_internal.h"

namespace plat::pipeimpl {
namespace {

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

class PlainStream : public Stream {
 public:
  explicit PlainStream(std::unique_ptr<Socket> s) : s_(std::move(s)) {}
  long Recv(void* buf, size_t n) override { return s_->Recv(buf, n); }
  bool SendAll(const void* buf, size_t n) override {
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    while (n > 0) {
      long k = s_->Send(p, n);
      if (k <= 0) return false;
      p += k;
      n -= size_t(k);
    }
    return true;
  }
  void Shutdown() override { s_->ShutdownBoth(); }
  Socket& socket() override { return *s_; }

 private:
  std::unique_ptr<Socket> s_;
};

}  // namespace

Socket::~Socket() {
  if (fd_ >= 0) close(fd_);
}

void Socket::SetDeadlineIn(uint32_t ms) { deadlineMs_ = ms ? NowMs() + ms : 0; }

void Socket::ShutdownBoth() { shutdown(fd_, SHUT_RDWR); }

// Waits until the socket is ready within the time limits; false on time-out or error.
bool Socket::WaitFor(short events) {
  for (;;) {
    int timeout = -1;
    if (ioTimeoutMs_) timeout = int(ioTimeoutMs_);
    if (deadlineMs_) {
      uint64_t now = NowMs();
      int left = now >= deadlineMs_ ? 0 : int(deadlineMs_ - now);
      if (timeout < 0 || left < timeout) timeout = left;
    }
    pollfd p{fd_, events, 0};
    int r = poll(&p, 1, timeout);
    if (r > 0) return true;
    if (r == 0) {
      timedOut_ = true;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

long Socket::Recv(void* buf, size_t n) {
  for (;;) {
    if (!WaitFor(POLLIN)) return -1;
    ssize_t r = recv(fd_, buf, n, MSG_DONTWAIT);
    if (r >= 0) return long(r);
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

long Socket::Send(const void* buf, size_t n) {
  for (;;) {
    if (!WaitFor(POLLOUT)) return -1;
    ssize_t r = send(fd_, buf, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r >= 0) return long(r);
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

void SetKeepAlive(int fd) {
  int on = 1, idle = 20, interval = 5, count = 4;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

std::vector<Address> Resolve(const std::string& host, int port, bool passive) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  addrinfo* list = nullptr;
  std::vector<Address> out;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) return out;
  for (addrinfo* a = list; a; a = a->ai_next) {
    Address ad{};
    std::memcpy(&ad.addr, a->ai_addr, a->ai_addrlen);
    ad.len = a->ai_addrlen;
    out.push_back(ad);
  }
  freeaddrinfo(list);
  return out;
}

std::unique_ptr<Stream> MakePlainStream(std::unique_ptr<Socket> s) {
  return std::make_unique<PlainStream>(std::move(s));
}

bool RecvExact(Stream& s, void* buf, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    long k = s.Recv(p, n);
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}

// A frame is its length (32-bit little endian) and its bytes. Small frames go out in one send
// (one TLS record) with their header.
bool SendFrame(Stream& s, const void* data, size_t n) {
  if (n > 0xFFFFFFFFu) return false;
  uint8_t head[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  constexpr size_t kJoinLimit = 16000;
  if (n <= kJoinLimit) {
    uint8_t joined[4 + kJoinLimit];
    std::memcpy(joined, head, 4);
    if (n) std::memcpy(joined + 4, data, n);
    return s.SendAll(joined, 4 + n);
  }
  return s.SendAll(head, 4) && s.SendAll(data, n);
}

bool RecvFrame(Stream& s, Bytes* out, size_t maxSize) {
  uint8_t head[4];
  if (!RecvExact(s, head, 4)) return false;
  uint32_t n = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
  if (n > maxSize) return false;
  out->resize(n);
  return RecvExact(s, out->data(), n);
}

}  // namespace plat::pipeimpl
