// Pieces of the pipe transport shared by its client and server halves (not a public interface).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>

#include "platform/pipe.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace plat::pipeimpl {

using Bytes = std::vector<uint8_t>;

// A connected socket whose reads and writes wait at most ioTimeoutMs each, and never past the
// deadline when one is set (both 0: no limit). Writes never raise SIGPIPE.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }
  // >0 bytes, 0 orderly end, -1 failure (timedOut() tells a time-out).
  long Recv(void* buf, size_t n);
  long Send(const void* buf, size_t n);
  void SetIoTimeout(uint32_t ms) { ioTimeoutMs_ = ms; }
  void SetDeadlineIn(uint32_t ms);  // 0 clears it
  bool timedOut() const { return timedOut_; }
  void ShutdownBoth();

 private:
  bool WaitFor(short events);
  int fd_;
  uint32_t ioTimeoutMs_ = 0;
  uint64_t deadlineMs_ = 0;
  bool timedOut_ = false;
  bool sent_ = false;  // the last call was a write
};

// The byte stream under a pipe: the socket itself, or TLS over it.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual long Recv(void* buf, size_t n) = 0;
  virtual bool SendAll(const void* buf, size_t n) = 0;
  virtual void Shutdown() = 0;
  virtual Socket& socket() = 0;
};

// TCP keep-alive probes so that a peer that vanished without a word is noticed within a minute.
void SetKeepAlive(int fd);
// Addresses for host and port (numeric or by DNS); empty when it does not resolve.
struct Address {
  sockaddr_storage addr;
  socklen_t len;
};
std::vector<Address> Resolve(const std::string& host, int port, bool passive);

std::unique_ptr<Stream> MakePlainStream(std::unique_ptr<Socket> s);
// Runs the TLS handshake (server or client side) and wraps the socket; nullptr on failure.
std::unique_ptr<Stream> MakeTlsStream(std::unique_ptr<Socket> s, SSL_CTX* ctx, bool server,
                                      const std::string& serverName);
// The certificate fingerprint the server presented ("sha256:..."), and the TLS exporter value
// that binds the log-on to this session. Only for TLS streams.
std::string PeerFingerprint(Stream& s);
Bytes SessionBinding(Stream& s);

// Framing helpers on a stream.
bool RecvExact(Stream& s, void* buf, size_t n);
bool SendFrame(Stream& s, const void* data, size_t n);
// Sends count frames, joined into sends of at most one TLS record's worth: small frames leave
// together in one send, a large one's first bytes with what precedes it.
bool SendFrames(Stream& s, const PipeMessage* frames, size_t count);
// Reads one whole frame of at most maxSize bytes.
bool RecvFrame(Stream& s, Bytes* out, size_t maxSize);

Pipe MakePipe(std::unique_ptr<Stream> s, int instance);

// Settings of pipe.ini, read at each open or create.
struct Settings {
  std::string dir;
  std::string ownComputer;
  std::string listen;  // address[:port]
  bool remote = true;
  uint32_t logonTimeoutMs = 5000, failDelayMs = 1000, failWindowSec = 60;
  int maxFailures = 5;
  int port = 47301;
  uint32_t connectTimeoutMs = 5000, ioTimeoutMs = 30000;
  bool trustOnFirstUse = true;
  std::string File(const char* leaf) const { return dir + "/" + leaf; }
  std::string HostEntry(std::string_view computer) const;
};
Settings LoadSettings();

// Splits "address[:port]"; the port keeps *port when absent. false when malformed.
bool SplitHostPort(std::string_view text, std::string* host, int* port);

// "\\SERVER\pipe\NAME" -> server and name. false when not of that form.
bool ParsePipePath(std::string_view path, std::string* server, std::string* name);
// The local socket's and the server lock's paths for a pipe name.
std::string LocalSocketPath(const std::string& name);
std::string LockPath(const std::string& name);

bool EqualNoCase(std::string_view a, std::string_view b);

// Files of the stores: the lines (without blank and '#' lines) of a file that we own and that
// nobody else may write (secret: nor read), else none; a whole file written atomically.
std::vector<std::string> ReadLines(const std::string& path, bool secret = false);
bool WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode, std::string* err);
std::string Hex(const uint8_t* p, size_t n);
bool FromHex(std::string_view hex, Bytes* out);

// TLS contexts. The server context loads (or first makes) the server certificate.
SSL_CTX* ServerContext(const Settings& s, std::string* err);
SSL_CTX* ClientContext();
void FreeContext(SSL_CTX* ctx);
// The server's secret for answers about unknown users (derived from its private key).
Bytes ServerSecret(const Settings& s);
// Client side pinning: true when fp is the trusted one of computer, or when computer has none
// yet and TrustOnFirstUse allows one. RememberPin pins fp for a computer that has none: only
// once the server proved in the log-on that it knows our key, so that an impostor met first
// is never trusted.
bool CheckPin(const Settings& s, const std::string& computer, const std::string& fp);
void RememberPin(const Settings& s, const std::string& computer, const std::string& fp);

// The log-on, both sides. The greeting codes a server sends once the peer is through.
constexpr uint8_t kGreetOk = 'O', kGreetBusy = 'B', kGreetDenied = 'D', kGreetNoPipe = 'N';
constexpr int kLogonAttemptsPerConnection = 3;

// Client: tries the credential pairs from firstPair on, as many as the server takes on one
// connection; *nextPair then names the first pair not tried (SIZE_MAX when none is left). On
// success *greeting holds the server's greeting (code + instance). Returns None, LogonFailure,
// TrustFailure, ProtocolError, BrokenPipe...
PipeError ClientLogon(const Settings& s, const std::string& pipeName, Stream& st, Bytes* greeting,
                      size_t firstPair, size_t* nextPair);

// Server: runs the log-on. Returns true once a user proved its key; *serverSignature then holds
// the signature to send with the greeting. Failed attempts are answered kGreetDenied after the
// fail delay; at most kLogonAttemptsPerConnection attempts. A hello for another pipe name is
// answered kGreetNoPipe.
bool ServerLogon(const Settings& s, const Bytes& secret, const std::string& pipeName, Stream& st,
                 Bytes* serverSignature);

}  // namespace plat::pipeimpl
