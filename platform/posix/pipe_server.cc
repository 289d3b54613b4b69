// The server side of a pipe: one acceptor thread takes every connection at once, so that a
// client beyond the last free instance is told "busy" instead of waiting in a backlog. Remote
// connections run TLS and the log-on on a thread of their own under a deadline.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/posix/pipe_internal.h"

namespace plat {

using namespace pipeimpl;

namespace {

constexpr int kMaxHandshakes = 32;  // remote connections logging on at once
// ... of which one peer address may hold this many, so that silent connections from one
// address cannot keep every other computer from logging on.
constexpr int kMaxHandshakesPerPeer = 4;
// ... and of which peers that never logged on may hold all but these: a flood of silent
// connections from a few addresses cannot keep out the computers that logged on before.
constexpr int kKeptForKnownPeers = 8;
constexpr size_t kMaxTrackedPeers = 4096;
constexpr char kKnownPeersFile[] = "pipe_known_peers";

enum class Slot { Listening, Reserved, Pending, Taken };

int ListenLocal(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  unlink(path.c_str());
  mode_t old = umask(077);
  bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  umask(old);
  if (!ok || chmod(path.c_str(), 0600) != 0 || listen(fd, 64) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

int ListenTcp(const std::string& listen, int defaultPort, PipeError* err) {
  std::string host;
  int port = defaultPort;
  if (!SplitHostPort(listen, &host, &port)) return *err = PipeError::BadNetPath, -1;
  for (const Address& a : Resolve(host, port, true)) {
    int fd = socket(a.addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) == 0 &&
        ::listen(fd, 64) == 0)
      return fd;
    *err = errno == EADDRINUSE ? PipeError::AddressInUse : PipeError::BadNetPath;
    if (fd >= 0) close(fd);
  }
  if (*err == PipeError::None) *err = PipeError::BadNetPath;
  return -1;
}

std::string PeerAddress(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (a.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
  else if (a.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
  return text;
}

uint64_t NowSec() {
  using namespace std::chrono;
  return uint64_t(duration_cast<seconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

struct PipeServer::Impl {
  std::string name, socketPath;
  Settings settings;
  Bytes secret;
  SSL_CTX* ctx = nullptr;
  int lockFd = -1, localFd = -1, tcpFd = -1, wake[2] = {-1, -1};
  std::thread acceptor;

  std::mutex m;
  std::condition_variable cv;
  bool closed = false;
  std::vector<Slot> slots;
  std::vector<std::unique_ptr<Stream>> pending;
  int handshakes = 0;  // remote connections still logging on (each ends by its deadline)
  int strangerHandshakes = 0;  // ... of them, from addresses not in knownPeers
  std::set<std::string> knownPeers;  // addresses that ever logged on (pipe_known_peers)
  std::mutex knownFile;              // one writer of that file at a time
  std::map<std::string, int> handshakesOf;  // the same, per peer address
  std::map<std::string, std::deque<uint64_t>> failures;  // per peer address, times in s

  ~Impl() {
    for (int fd : {localFd, tcpFd, wake[0], wake[1], lockFd})
      if (fd >= 0) close(fd);
    if (!socketPath.empty()) unlink(socketPath.c_str());
    FreeContext(ctx);
  }

  int Claim() {
    std::lock_guard<std::mutex> lock(m);
    for (size_t i = 0; i < slots.size() && !closed; ++i)
      if (slots[i] == Slot::Listening) {
        slots[i] = Slot::Reserved;
        return int(i);
      }
    return -1;
  }

  // Greets the client with an instance (and the log-on's signature) or "busy", and hands the
  // connection to the instance's thread.
  void Greet(std::unique_ptr<Stream> st, const Bytes& signature) {
    int i = Claim();
    Bytes g{i < 0 ? kGreetBusy : kGreetOk, uint8_t(i < 0 ? 0 : i)};
    g.insert(g.end(), signature.begin(), signature.end());
    bool sent = SendFrame(*st, g.data(), i < 0 ? 1 : g.size());
    if (i < 0) return;
    // From here on the instance waits for requests as long as its client stays connected.
    st->socket().SetIoTimeout(0);
    st->socket().SetDeadlineIn(0);
    std::lock_guard<std::mutex> lock(m);
    if (sent && !closed) {
      pending[size_t(i)] = std::move(st);
      slots[size_t(i)] = Slot::Pending;
      cv.notify_all();
    } else {
      slots[size_t(i)] = Slot::Listening;
    }
  }

  void AcceptLocal() {
    int fd = accept4(localFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred cred{};
    socklen_t len = sizeof cred;
    auto sock = std::make_unique<Socket>(fd);
    // The socket file is ours alone; a peer of another user got in through a loophole.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) return;
    sock->SetIoTimeout(settings.ioTimeoutMs);
    auto st = MakePlainStream(std::move(sock));
    Greet(std::move(st), {});
  }

  // Drops the peers whose failures are all older than the window (under m).
  void PruneFailures() {
    uint64_t now = NowSec();
    for (auto it = failures.begin(); it != failures.end();)
      it = now - it->second.back() >= settings.failWindowSec ? failures.erase(it) : std::next(it);
  }

  bool RateLimited(const std::string& peer) {
    std::lock_guard<std::mutex> lock(m);
    auto it = failures.find(peer);
    if (it == failures.end()) return false;
    uint64_t now = NowSec();
    while (!it->second.empty() && now - it->second.front() >= settings.failWindowSec)
      it->second.pop_front();
    if (it->second.empty()) {
      failures.erase(it);
      return false;
    }
    return int(it->second.size()) >= settings.maxFailures;
  }

  void AcceptRemote() {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(tcpFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string addr = PeerAddress(peer);
    if (RateLimited(addr)) {
      close(fd);
      return;
    }
    std::lock_guard<std::mutex> lock(m);
    bool known = knownPeers.count(addr) != 0;
    bool full = known ? handshakes >= kMaxHandshakes
                      : strangerHandshakes >= kMaxHandshakes - kKeptForKnownPeers;
    if (full || handshakesOf[addr] >= kMaxHandshakesPerPeer) {
      if (handshakesOf[addr] == 0) handshakesOf.erase(addr);
      close(fd);
      return;
    }
    ++handshakes;
    strangerHandshakes += !known;
    ++handshakesOf[addr];
    std::thread([this, fd, addr, known] { Handshake(fd, addr, known); }).detach();
  }

  void Handshake(int fd, const std::string& addr, bool known) {
    auto sock = std::make_unique<Socket>(fd);
    SetKeepAlive(fd);
    sock->SetDeadlineIn(settings.logonTimeoutMs);
    auto st = MakeTlsStream(std::move(sock), ctx, true, "");
    Bytes signature;
    bool ok = st && ServerLogon(settings, secret, name, *st, &signature);
    if (ok) {
      RememberPeer(addr);
      Greet(std::move(st), signature);
    } else {
      std::lock_guard<std::mutex> lock(m);
      if (failures.size() > kMaxTrackedPeers) PruneFailures();
      failures[addr].push_back(NowSec());
    }
    std::lock_guard<std::mutex> lock(m);
    --handshakes;
    strangerHandshakes -= !known;
    if (--handshakesOf[addr] == 0) handshakesOf.erase(addr);
    cv.notify_all();
  }

  // Known addresses outlive the server (a restarted one must not lock out its old clients).
  void LoadKnownPeers() {
    for (const std::string& a : ReadLines(settings.File(kKnownPeersFile)))
      if (knownPeers.size() < kMaxTrackedPeers) knownPeers.insert(a);
  }

  void RememberPeer(const std::string& addr) {
    std::string content;
    {
      std::lock_guard<std::mutex> lock(m);
      if (knownPeers.size() >= kMaxTrackedPeers || !knownPeers.insert(addr).second) return;
      for (const std::string& a : knownPeers) content += a + "\n";
    }
    std::lock_guard<std::mutex> lock(knownFile);
    WriteFileAtomic(settings.File(kKnownPeersFile), content, 0600, nullptr);
  }

  void AcceptLoop() {
    for (;;) {
      pollfd p[3] = {{wake[0], POLLIN, 0}, {localFd, POLLIN, 0}, {tcpFd, POLLIN, 0}};
      int n = poll(p, tcpFd >= 0 ? 3 : 2, -1);
      if (n < 0 && errno != EINTR) return;
      if (p[0].revents) return;
      if (p[1].revents & POLLIN) AcceptLocal();
      if (tcpFd >= 0 && (p[2].revents & POLLIN)) AcceptRemote();
    }
  }
};

PipeServer::PipeServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeServer::~PipeServer() { Close(); }

std::unique_ptr<PipeServer> PipeServer::Create(std::string_view path, int instances,
                                               PipeError* err) {
  std::string server, name;
  if (!ParsePipePath(path, &server, &name) || server != "." || instances < 1 || instances > 255) {
    *err = PipeError::InvalidName;
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->name = name;
  impl->settings = LoadSettings();
  impl->slots.assign(size_t(instances), Slot::Listening);
  impl->pending.resize(size_t(instances));
  // The lock file tells a live server from a socket file left by a dead one.
  impl->lockFd = open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (impl->lockFd < 0 || flock(impl->lockFd, LOCK_EX | LOCK_NB) != 0) {
    *err = PipeError::AccessDenied;
    return nullptr;
  }
  impl->socketPath = LocalSocketPath(name);
  impl->localFd = ListenLocal(impl->socketPath);
  if (impl->localFd < 0) {
    *err = PipeError::InvalidName;
    return nullptr;
  }
  if (impl->settings.remote) {
    std::string why;
    impl->ctx = ServerContext(impl->settings, &why);
    impl->secret = ServerSecret(impl->settings);
    impl->LoadKnownPeers();
    *err = PipeError::None;
    if (impl->ctx) impl->tcpFd = ListenTcp(impl->settings.listen, impl->settings.port, err);
    if (!impl->ctx || impl->tcpFd < 0) {
      if (*err == PipeError::None) *err = PipeError::AccessDenied;
      return nullptr;
    }
  }
  if (pipe2(impl->wake, O_CLOEXEC) != 0) {
    *err = PipeError::InvalidFunction;
    return nullptr;
  }
  Impl* raw = impl.get();
  impl->acceptor = std::thread([raw] { raw->AcceptLoop(); });
  *err = PipeError::None;
  return std::unique_ptr<PipeServer>(new PipeServer(std::move(impl)));
}

Pipe PipeServer::Connect(int instance) {
  Impl& s = *impl_;
  std::unique_lock<std::mutex> lock(s.m);
  if (instance < 0 || size_t(instance) >= s.slots.size()) return Pipe::Failed(PipeError::InvalidFunction);
  Slot& slot = s.slots[size_t(instance)];
  if (slot == Slot::Taken) slot = Slot::Listening;
  s.cv.wait(lock, [&] { return s.closed || slot == Slot::Pending; });
  if (s.closed) return Pipe::Failed(PipeError::BrokenPipe);
  slot = Slot::Taken;
  return MakePipe(std::move(s.pending[size_t(instance)]), instance);
}

void PipeServer::Close() {
  if (!impl_) return;
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> lock(s.m);
    if (s.closed) return;
    s.closed = true;
    s.cv.notify_all();
  }
  char c = 1;
  ssize_t w = write(s.wake[1], &c, 1);
  (void)w;
  if (s.acceptor.joinable()) s.acceptor.join();
  std::unique_lock<std::mutex> lock(s.m);
  s.cv.wait(lock, [&] { return s.handshakes == 0; });
  for (auto& p : s.pending) p.reset();
}

}  // namespace plat
