// TCP/IP stream sockets over IPv4, with the Windows Sockets behaviour the line driver is written
// for: a client that connects to a dotted address and port, receives with a time-out and sends;
// and a listener for simulators and tests (a serial-to-network converter's end).
// Sends never raise SIGPIPE: a send to a peer that went away fails.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// inet_addr: the address in network byte order, for the dotted forms it accepts ("a.b.c.d",
// and the shorter "a.b.c", "a.b", "a" with octal and hex parts). nullopt for any other text,
// and for 255.255.255.255, which inet_addr cannot tell from a failure.
std::optional<uint32_t> InetAddr(std::string_view text);

// What one receive gave.
enum class RecvStatus { Data, TimedOut, Closed, Failed };

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to address (network byte order) and port, waiting at most timeoutMs for the peer
  // to accept; invalid when it refuses, is unreachable or does not answer in time.
  static TcpSocket Connect(uint32_t address, uint16_t port, uint32_t timeoutMs);

  bool Valid() const { return fd_ >= 0; }
  // SO_RCVTIMEO: a receive waits at most ms for data (0: without limit).
  bool SetReceiveTimeout(uint32_t ms);
  // One recv of at most size bytes; *got is the number of bytes (0 unless Data).
  RecvStatus Receive(void* buffer, uint32_t size, uint32_t* got);
  // One send; the number of bytes taken, -1 on failure.
  long Send(const void* data, uint32_t size);
  void Close();

 private:
  friend class TcpListener;
  explicit TcpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(TcpListener&& other) noexcept;
  TcpListener& operator=(TcpListener&& other) noexcept;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Listens on the dotted address and port (0: a free port, see Port()); invalid on failure.
  static TcpListener Listen(std::string_view address, uint16_t port);

  bool Valid() const { return fd_ >= 0; }
  uint16_t Port() const { return port_; }
  // The next connection, waiting at most timeoutMs; invalid when none came.
  TcpSocket Accept(uint32_t timeoutMs);
  void Close();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace plat
