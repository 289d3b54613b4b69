// The driver's one line, a COM port or a TCP/IP connection, with its state under the re-entrant
// line lock: every open, receive, send and recovery holds it while it uses the handle or the
// socket, and the configuration dialog holds it from closing the old line until the new one is
// open, so that the line thread never uses a closed handle.
//
// Serial: "COMn" and a device-control definition (COM1:9600,N,8,1, COM1: baud=9600 parity=N
// data=8 stop=1, COM12:9600,N,8,1 for \\.\COM12), opened with abort-on-error and reads that
// return at once. TCP/IP: a dotted IPv4 address, a colon and a port (192.0.2.10:4001), connected
// on first use; a receive waits at most 10 ms.
//
// Two choices of ours: a connection attempt waits at most kConnectTimeoutMs (the system's own
// limit is minutes, with the line lock held), and a connection the peer closed is noticed at the
// next receive, which then closes the socket so that the next pass connects again, instead of
// at the next send, which would lose that text.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "drivers/raw232/line_config.h"
#include "drivers/raw232/line_pump.h"
#include "platform/serial_port.h"
#include "platform/tcp_socket.h"

namespace raw232 {

constexpr uint32_t kConnectTimeoutMs = 2000;
constexpr uint32_t kReceiveTimeoutMs = 10;
constexpr size_t kMaxTcpMode = 55;

// The debug journal line of a recovery: "<program>: RS232 ERROR-> " and one text per error bit.
std::string LineErrorText(const std::string& program, uint32_t errors);

// T of timed framing: Tt + Nc x 10000 / baud, unsigned 32-bit, in ms.
uint32_t MessageTime(int32_t tt, int32_t nc, uint32_t baud);

class Line : public LineIo {
 public:
  using Journal = std::function<void(const std::string& line)>;

  // journal (may be empty) hears the recoveries of a serial line.
  explicit Line(Journal journal = {}) : journal_(std::move(journal)) {}

  std::recursive_mutex& Lock() { return mutex_; }

  // Opens the line that mode names (TCP/IP or serial by its first number); true when open.
  bool OpenLine(const std::string& mode, int32_t tt, int32_t nc);
  void Close();
  bool IsTcp();
  bool IsOpen();

  // The configuration every re-open uses (Mode, Tt, Nc; the line kind follows Mode).
  void SetCurrent(const std::string& mode, int32_t tt, int32_t nc);
  LineConfig Current();
  // CR/LF framing and terminator, read without the line lock by the message thread.
  void SetFraming(bool crlf, int32_t eotReply);
  bool CrLf() const { return crlf_.load(); }
  int32_t EotReply() const { return eotReply_.load(); }

  Framing CurrentFraming() override;
  bool Receive(char* buffer, uint32_t room, uint32_t* count) override;
  bool Send(std::string_view text) override;
  void Recover() override;

 private:
  bool OpenTcp(const std::string& mode);
  bool OpenSerial(const std::string& mode, int32_t tt, int32_t nc);
  bool Connected();  // a socket, or a new connection with the current configuration

  std::recursive_mutex mutex_;
  Journal journal_;
  LineConfig current_;
  bool tcp_ = false;
  plat::SerialPort port_;
  plat::TcpSocket socket_;
  uint32_t t_ = 0;
  std::atomic<bool> crlf_{false};
  std::atomic<int32_t> eotReply_{0};
};

}  // namespace raw232
