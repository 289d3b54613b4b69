#include "hw/gpib/sim_link.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace gpib::sim {
namespace {

bool Address(const std::string& path, sockaddr_un* a, std::string* why) {
  std::memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof a->sun_path) {
    *why = "socket path '" + path + "' is empty or too long";
    return false;
  }
  std::memcpy(a->sun_path, path.c_str(), path.size());
  return true;
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::unique_ptr<Link> Link::Connect(const std::string& path, std::string* why) {
  sockaddr_un a;
  if (!Address(path, &a, why)) return nullptr;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return *why = Reason("socket"), nullptr;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    *why = Reason("no GPIB simulator at " + path);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<Link>(new Link(fd));
}

Link::~Link() { close(fd_); }

bool Link::Send(std::string_view frame) {
  while (!frame.empty()) {
    ssize_t n = send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    frame.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool Link::Receive(std::string* payload) {
  for (;;) {
    switch (reader_.Next(payload)) {
      case FrameReader::Frame: return true;
      case FrameReader::Bad: return false;
      case FrameReader::NeedMore: break;
    }
    char buf[4096];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    reader_.Add(std::string_view(buf, static_cast<size_t>(n)));
  }
}

void Link::Shutdown() { shutdown(fd_, SHUT_RDWR); }

std::unique_ptr<Listener> Listener::Listen(const std::string& path, std::string* why) {
  sockaddr_un a;
  if (!Address(path, &a, why)) return nullptr;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return *why = path + " exists and is not a socket", nullptr;
    std::string unused;
    if (Link::Connect(path, &unused)) return *why = "another simulator serves " + path, nullptr;
    unlink(path.c_str());  // left by a simulator that has gone
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return *why = Reason("socket"), nullptr;
  // Owner-only from the start, no window for others (set while the process has one thread).
  mode_t old = umask(0077);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  umask(old);
  if (bound != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
    *why = Reason("cannot serve " + path);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<Listener>(new Listener(fd, path));
}

Listener::~Listener() {
  Close();
  close(fd_);
  unlink(path_.c_str());
}

std::unique_ptr<Link> Listener::Accept() {
  for (;;) {
    int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return std::unique_ptr<Link>(new Link(fd));
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return nullptr;
  }
}

void Listener::Close() { shutdown(fd_, SHUT_RDWR); }

}  // namespace gpib::sim
