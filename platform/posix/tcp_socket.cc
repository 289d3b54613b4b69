#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace plat {
namespace {

void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// Waits until fd is ready for events, at most timeoutMs; false on time-out or error.
bool WaitReady(int fd, short events, uint32_t timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, static_cast<int>(timeoutMs));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool SetBlocking(int fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

std::optional<uint32_t> InetAddr(std::string_view text) {
  std::string s(text);
  in_addr_t a = ::inet_addr(s.c_str());
  if (a == INADDR_NONE) return std::nullopt;
  return static_cast<uint32_t>(a);
}

TcpSocket::~TcpSocket() { Close(); }

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TcpSocket TcpSocket::Connect(uint32_t address, uint16_t port, uint32_t timeoutMs) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return TcpSocket();
  TcpSocket s(fd);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = address;
  // Connected without blocking, then waited for: the system's own limit is minutes.
  if (!SetBlocking(fd, false)) return TcpSocket();
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS || !WaitReady(fd, POLLOUT, timeoutMs)) return TcpSocket();
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return TcpSocket();
  }
  if (!SetBlocking(fd, true)) return TcpSocket();
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // short texts, sent at once
  return s;
}

bool TcpSocket::SetReceiveTimeout(uint32_t ms) {
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  return fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

RecvStatus TcpSocket::Receive(void* buffer, uint32_t size, uint32_t* got) {
  *got = 0;
  if (fd_ < 0) return RecvStatus::Failed;
  for (;;) {
    ssize_t r = ::recv(fd_, buffer, size, 0);
    if (r > 0) {
      *got = static_cast<uint32_t>(r);
      return RecvStatus::Data;
    }
    if (r == 0) return size == 0 ? RecvStatus::Data : RecvStatus::Closed;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? RecvStatus::TimedOut : RecvStatus::Failed;
  }
}

long TcpSocket::Send(const void* data, uint32_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t r = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (r >= 0) return static_cast<long>(r);
    if (errno != EINTR) return -1;
  }
}

void TcpSocket::Close() { CloseFd(&fd_); }

TcpListener::~TcpListener() { Close(); }

TcpListener::TcpListener(TcpListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    port_ = other.port_;
  }
  return *this;
}

TcpListener TcpListener::Listen(std::string_view address, uint16_t port) {
  TcpListener l;
  auto a = InetAddr(address);
  if (!a) return l;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return l;
  l.fd_ = fd;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = *a;
  socklen_t len = sizeof sa;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    l.Close();
    return l;
  }
  l.port_ = ntohs(sa.sin_port);
  return l;
}

TcpSocket TcpListener::Accept(uint32_t timeoutMs) {
  if (fd_ < 0 || !WaitReady(fd_, POLLIN, timeoutMs)) return TcpSocket();
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return TcpSocket();
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return TcpSocket(fd);
}

void TcpListener::Close() { CloseFd(&fd_); }

}  // namespace plat
