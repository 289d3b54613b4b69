// Message pipes between programs of one PC and across PCs: the stand-in for Windows named pipes
// ("\\.\pipe\NAME" on the server, "\\COMPUTER\pipe\NAME" on a client).
//
// Every message travels as its length (32-bit, little endian) followed by its bytes, over a
// stream: an AF_UNIX stream socket "<runtime folder>/NAME.pipe" (mode 0600, peers of another user
// refused) when the computer is "." or our own computer name, else TCP with TLS 1.3 to the
// computer resolved through the hosts map, then DNS. A message may be megabytes long.
//
// Remote log-on. The server keeps its users in <config>/pipe_users, one line per user with a salt
// and two salted keys (never a password). The client keeps its credential pairs in
// <config>/pipe_credentials (mode 0600, refused when others may read it): the user name and a key
// derived from the password, never the password itself. Over TLS the client proves it knows the
// key (salted challenge-response bound to the TLS session); the server proves it knows the user's
// keys back. Pairs are tried in order, as many as the file holds (three a connection). A client
// that does not finish the log-on within LogonTimeoutMs is cut off; a failed log-on is answered
// only after FailDelayMs, and a peer address with MaxFailures failures within FailWindowSec is
// cut off at once for the rest of that window. One peer address may be logging on over at most
// four connections at once, 32 in all, of which addresses that never logged on (the others are
// kept in <config>/pipe_known_peers) hold at most 24: silent connections from a few addresses
// keep no known client out.
//
// Server identity. The server makes its own certificate (<config>/pipe_server.crt and its key,
// mode 0600) on its first start. The client pins the certificate's SHA-256 fingerprint per computer
// name in <config>/pipe_known_servers: on first use when TrustOnFirstUse is 1 (the default),
// once that server has proved in the log-on that it knows the user's keys; otherwise only a
// fingerprint written there beforehand (TrustPipeServer) is accepted. A changed certificate is
// refused.
//
// Settings: <config>/pipe.ini, every key optional.
//   [Hosts]  COMPUTER=address[:port]          looked up before DNS (case-insensitive names)
//   [Server] Listen=address[:port]            default: our own [Hosts] entry, else 0.0.0.0
//            Remote=1                         0: local socket only, no TCP listener
//            LogonTimeoutMs=5000  FailDelayMs=1000  MaxFailures=5  FailWindowSec=60
//   [Client] Port=47301  ConnectTimeoutMs=5000  IoTimeoutMs=30000  TrustOnFirstUse=1
// The default port of both sides is 47301. <config> is $QR_CONFIG_DIR, else
// $XDG_CONFIG_HOME/quorrel/<instance>, else $HOME/.config/quorrel/<instance>.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// Results carry the Win32 error numbers the callers know.
enum class PipeError : uint32_t {
  None = 0,
  InvalidFunction = 1,   // the call does not fit the handle (not open, wrong mode)
  FileNotFound = 2,      // no server has created the pipe
  AccessDenied = 5,      // local peer of another user
  BadNetPath = 53,       // computer unknown or unreachable
  BrokenPipe = 109,      // the other end closed or vanished
  Timeout = 121,         // the peer stayed silent too long
  InvalidName = 123,     // not a pipe path
  PipeBusy = 231,        // every instance of the pipe is in use
  MoreData = 234,        // a message read only in part; the rest follows
  LogonFailure = 1326,   // no credential pair was accepted
  TrustFailure = 1790,   // the server's certificate is not the trusted one
  ProtocolError = 1817,  // the peer does not speak this transport
  AddressInUse = 10048,  // the server's TCP address is taken by another program
};

// The system text for an error, as FormatMessage gives it (cp1252; French when french is set).
std::string PipeErrorText(PipeError e, bool french = false);

// One message of a write of several (WriteMessages).
struct PipeMessage {
  const void* data;
  size_t size;
};

// One end of a connected pipe. Requests on one handle are made by one thread at a time.
class Pipe {
 public:
  enum class ReadMode { Message, Byte };

  Pipe();
  ~Pipe();
  Pipe(Pipe&&) noexcept;
  Pipe& operator=(Pipe&&) noexcept;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool Valid() const;
  // The server instance that serves this connection (0 .. instances-1).
  int Instance() const;
  // The error of the last failed call (or of the open that gave this handle).
  PipeError LastError() const;

  // Message mode: a read takes (the rest of) one message; when it does not fit, the read gives
  // size bytes, fails with MoreData and the rest stays for the next read. Byte mode: a read
  // gives what has arrived (at least one byte, at most size), never past the end of a message.
  bool SetReadMode(ReadMode mode);
  bool Read(void* buf, size_t size, size_t* got);
  // Writes one message whole.
  bool Write(const void* data, size_t size);
  // Writes count messages whole, in order, joined into as few sends (TLS records) as fit: the
  // peer reads them as count messages, and wakes once for small ones.
  bool WriteMessages(const PipeMessage* messages, size_t count);
  // Writes a request and reads its reply message (message mode only).
  bool Transact(const void* request, size_t requestSize, void* reply, size_t replySize, size_t* got);
  // Disconnects; the peer's next read or write fails.
  void Close();

  struct Impl;
  explicit Pipe(std::unique_ptr<Impl> impl);
  // An invalid handle that holds only the error e.
  static Pipe Failed(PipeError e);

 private:
  std::unique_ptr<Impl> impl_;
  PipeError error_ = PipeError::InvalidFunction;
};

// Opens "\\COMPUTER\pipe\NAME" (or "\\.\pipe\NAME") in message read mode. Invalid on failure,
// with LastError() saying why: FileNotFound, PipeBusy (fails at once), BadNetPath, LogonFailure...
Pipe OpenPipe(std::string_view path);

// The server side of a pipe name with a fixed number of instances.
class PipeServer {
 public:
  // Creates "\\.\pipe\NAME": the local socket and, unless [Server] Remote=0, the TCP listener.
  // Fails (nullptr, *err set) when another live server of this instance holds the name.
  static std::unique_ptr<PipeServer> Create(std::string_view path, int instances, PipeError* err);
  ~PipeServer();

  // ConnectNamedPipe for instance i: waits until a client (logged on, when remote) is given to
  // this instance and returns the server end. An instance takes clients from its creation and
  // again from each call of Connect; while its thread serves a client it is busy. Invalid once
  // the server is closed.
  Pipe Connect(int instance);
  // Stops accepting; Connect calls return an invalid handle.
  void Close();

  struct Impl;

 private:
  explicit PipeServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The folder of the transport's settings, users, credentials and certificates.
std::string PipeConfigDir();

// Administration of the stores (each false with *err on failure; nothing partial is written).
// Server: adds or replaces a user with a fresh salt; removes one.
bool AddPipeUser(std::string_view user, std::string_view password, std::string* err);
bool RemovePipeUser(std::string_view user, std::string* err);
// Client: adds or replaces a credential pair (kept in file order, tried in that order).
bool AddPipeCredential(std::string_view user, std::string_view password, std::string* err);
// Client: pins the fingerprint ("sha256:<64 hex>") of a computer's server certificate.
bool TrustPipeServer(std::string_view computer, std::string_view fingerprint, std::string* err);
// Server: its certificate's fingerprint, making the certificate when it does not exist yet.
std::string PipeServerFingerprint(std::string* err);

}  // namespace plat
