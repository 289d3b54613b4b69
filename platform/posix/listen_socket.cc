#include "platform/listen_socket.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace plat {

StreamConnection::~StreamConnection() { Close(); }

StreamConnection::StreamConnection(StreamConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

StreamConnection& StreamConnection::operator=(StreamConnection&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

long StreamConnection::Read(void* buffer, size_t size, int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  int ready;
  while ((ready = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return -1;
  ssize_t n;
  while ((n = recv(fd_, buffer, size, 0)) < 0 && errno == EINTR) {
  }
  return n < 0 ? -1 : static_cast<long>(n);
}

bool StreamConnection::WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send(fd_, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void StreamConnection::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

InheritedListener InheritedListener::Adopt(int descriptor) {
  InheritedListener l;
  int listening = 0;
  socklen_t len = sizeof listening;
  if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) == 0 && listening)
    l.fd_ = descriptor;
  return l;
}

bool InheritedListener::WaitForConnection() {
  pollfd p{fd_, POLLIN, 0};
  int ready;
  while ((ready = poll(&p, 1, -1)) < 0 && errno == EINTR) {
  }
  return ready > 0 && (p.revents & POLLIN) != 0;
}

StreamConnection InheritedListener::Accept() {
  int fd;
  while ((fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) < 0 &&
         (errno == EINTR || errno == ECONNABORTED)) {
  }
  return StreamConnection(fd);
}

}  // namespace plat
