// Opening a pipe: the local socket of our own computer, or TCP + TLS + log-on to another one.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/pipe_internal.h"

namespace plat {
namespace {

using namespace pipeimpl;

// The server's greeting: an instance taken (code 'O', instance) or busy.
Pipe FromGreeting(std::unique_ptr<Stream> st, const Bytes& g) {
  if (g.size() >= 2 && g[0] == kGreetOk) return MakePipe(std::move(st), g[1]);
  return Pipe::Failed(!g.empty() && g[0] == kGreetBusy ? PipeError::PipeBusy : PipeError::ProtocolError);
}

Pipe OpenLocal(const Settings& s, const std::string& name) {
  std::string path = LocalSocketPath(name);
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return Pipe::Failed(PipeError::InvalidName);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Pipe::Failed(PipeError::BrokenPipe);
  auto sock = std::make_unique<Socket>(fd);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    return Pipe::Failed(errno == EACCES || errno == EPERM ? PipeError::AccessDenied
                                                          : PipeError::FileNotFound);
  }
  sock->SetIoTimeout(s.ioTimeoutMs);
  auto st = MakePlainStream(std::move(sock));
  Bytes greeting;
  if (!RecvFrame(*st, &greeting, 2)) return Pipe::Failed(PipeError::FileNotFound);
  return FromGreeting(std::move(st), greeting);
}

// Non-blocking connect bounded by the time-out. 0 connected, else the errno.
int ConnectWithin(int fd, const Address& a, uint32_t timeoutMs) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int err = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int r = poll(&p, 1, int(timeoutMs));
      socklen_t len = sizeof err;
      if (r <= 0)
        err = ETIMEDOUT;
      else
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    }
  }
  fcntl(fd, F_SETFL, flags);
  return err;
}

// Connects to the computer: [Hosts] entry, else DNS. Our own [Hosts] address, when we have one,
// becomes the source address, so that each test "PC" speaks from its own address.
int ConnectTcp(const Settings& s, const std::string& computer, PipeError* err) {
  std::string host = computer, entry = s.HostEntry(computer);
  int port = s.port;
  if (!entry.empty() && !SplitHostPort(entry, &host, &port)) return *err = PipeError::BadNetPath, -1;
  std::string ownHost, ownEntry = s.HostEntry(s.ownComputer);
  int ownPort = 0;
  std::vector<Address> source;
  if (!ownEntry.empty() && SplitHostPort(ownEntry, &ownHost, &ownPort)) source = Resolve(ownHost, 0, true);
  bool refused = false;
  for (const Address& a : Resolve(host, port, false)) {
    int fd = socket(a.addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    for (const Address& src : source)
      if (src.addr.ss_family == a.addr.ss_family &&
          bind(fd, reinterpret_cast<const sockaddr*>(&src.addr), src.len) == 0)
        break;
    int e = ConnectWithin(fd, a, s.connectTimeoutMs);
    if (e == 0) return fd;
    refused = refused || e == ECONNREFUSED;
    close(fd);
  }
  // A computer that answers but has no listener has no server; one that does not answer is
  // not on the network.
  *err = refused ? PipeError::FileNotFound : PipeError::BadNetPath;
  return -1;
}

SSL_CTX* SharedClientContext() {
  static SSL_CTX* ctx = ClientContext();
  return ctx;
}

// One connection: TCP, TLS, the pin, and the log-on with the pairs from firstPair on.
Pipe OpenRemoteOnce(const Settings& s, const std::string& computer, const std::string& name, size_t firstPair,
                    size_t* nextPair) {
  *nextPair = SIZE_MAX;  // nothing more to try after a failure before the log-on
  PipeError err = PipeError::None;
  int fd = ConnectTcp(s, computer, &err);
  if (fd < 0) return Pipe::Failed(err);
  SetKeepAlive(fd);
  auto sock = std::make_unique<Socket>(fd);
  sock->SetIoTimeout(s.ioTimeoutMs);
  sock->SetDeadlineIn(s.connectTimeoutMs + s.ioTimeoutMs);
  SSL_CTX* ctx = SharedClientContext();
  auto st = ctx ? MakeTlsStream(std::move(sock), ctx, false, computer) : nullptr;
  if (!st) return Pipe::Failed(PipeError::ProtocolError);
  std::string fingerprint = PeerFingerprint(*st);
  if (!CheckPin(s, computer, fingerprint)) return Pipe::Failed(PipeError::TrustFailure);
  Bytes greeting;
  err = ClientLogon(s, name, *st, &greeting, firstPair, nextPair);
  if (err != PipeError::None) return Pipe::Failed(err);
  // Only an instance greeting carries the server's proof of our key.
  if (greeting[0] == kGreetOk) RememberPin(s, computer, fingerprint);
  st->socket().SetDeadlineIn(0);
  return FromGreeting(std::move(st), greeting);
}

// The server takes a few log-on attempts per connection: further pairs go on a new one.
Pipe OpenRemote(const Settings& s, const std::string& computer, const std::string& name) {
  for (size_t nextPair = 0;;) {
    Pipe p = OpenRemoteOnce(s, computer, name, nextPair, &nextPair);
    if (p.Valid() || p.LastError() != PipeError::LogonFailure || nextPair == SIZE_MAX) return p;
  }
}

}  // namespace

Pipe OpenPipe(std::string_view path) {
  std::string server, name;
  if (!ParsePipePath(path, &server, &name)) return Pipe::Failed(PipeError::InvalidName);
  Settings s = LoadSettings();
  if (server == "." || EqualNoCase(server, s.ownComputer)) return OpenLocal(s, name);
  return OpenRemote(s, server, name);
}

}  // namespace plat
