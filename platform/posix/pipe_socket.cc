// Sockets with time limits, the plain stream and the message framing of the pipe transport.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

// The call is tried first and the socket polled only when it would block: data that has
// arrived, or room in the send buffer, costs no poll and no clock read. The first read after a
// write waits first instead: the peer has yet to answer, and a try would only fail.
long Socket::Recv(void* buf, size_t n) {
  bool wait = sent_;
  sent_ = false;
  if (wait && !WaitFor(POLLIN)) return -1;
  for (;;) {
    ssize_t r = recv(fd_, buf, n, MSG_DONTWAIT);
    if (r >= 0) return long(r);
    if (errno == EINTR) continue;
    if (errno != EAGAIN || !WaitFor(POLLIN)) return -1;
  }
}

long Socket::Send(const void* buf, size_t n) {
  for (;;) {
    ssize_t r = send(fd_, buf, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r >= 0) {
      sent_ = true;
      return long(r);
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN || !WaitFor(POLLOUT)) return -1;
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

// Gathers what is sent through it into sends of up to one TLS record's plaintext; a piece that
// is larger than what is left of a send goes out directly once the gathered bytes are gone.
class Joiner {
 public:
  explicit Joiner(Stream& s) : s_(s) {}
  bool Add(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
      if (used_ == 0 && n >= sizeof buf_) return s_.SendAll(p, n);
      size_t k = std::min(n, sizeof buf_ - used_);
      std::memcpy(buf_ + used_, p, k);
      used_ += k;
      p += k;
      n -= k;
      if (used_ == sizeof buf_ && !Flush()) return false;
    }
    return true;
  }
  bool Flush() {
    size_t n = used_;
    used_ = 0;
    return n == 0 || s_.SendAll(buf_, n);
  }

 private:
  Stream& s_;
  size_t used_ = 0;
  uint8_t buf_[16384];  // TLS's largest record
};

// A frame is its length (32-bit little endian) and its bytes.
bool SendFrames(Stream& s, const PipeMessage* frames, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (frames[i].size > 0xFFFFFFFFu) return false;
  Joiner out(s);
  for (size_t i = 0; i < count; ++i) {
    size_t n = frames[i].size;
    uint8_t head[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    if (!out.Add(head, 4) || !out.Add(frames[i].data, n)) return false;
  }
  return out.Flush();
}

bool SendFrame(Stream& s, const void* data, size_t n) {
  PipeMessage m{data, n};
  return SendFrames(s, &m, 1);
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
