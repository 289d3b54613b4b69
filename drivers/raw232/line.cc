#include "drivers/raw232/line.h"

#include "drivercore/port_open.h"
#include "platform/process.h"
#include "platform/profile_text.h"

namespace raw232 {
namespace {

constexpr uint32_t kPurgeAll =
    plat::PURGE_TXABORT | plat::PURGE_RXABORT | plat::PURGE_TXCLEAR | plat::PURGE_RXCLEAR;

}  // namespace

std::string LineErrorText(const std::string& program, uint32_t errors) {
  static const std::pair<uint32_t, const char*> kBits[] = {
      {plat::CE_BREAK, "/BREAK"},     {plat::CE_FRAME, "/FRAME"},   {plat::CE_IOE, "/IOERROR"},
      {plat::CE_MODE, "/MODE"},       {plat::CE_OVERRUN, "/OVERRUN"}, {plat::CE_RXOVER, "/RXOVER"},
      {plat::CE_RXPARITY, "/RXPARITY"}, {plat::CE_TXFULL, "/TXFULL"}};
  std::string line = program + ": RS232 ERROR-> ";
  for (auto [bit, text] : kBits)
    if (errors & bit) line += text;
  return line;
}

uint32_t MessageTime(int32_t tt, int32_t nc, uint32_t baud) {
  uint32_t chars = baud == 0 ? 0 : static_cast<uint32_t>(nc) * 10000u / baud;
  return static_cast<uint32_t>(tt) + chars;
}

bool Line::OpenLine(const std::string& mode, int32_t tt, int32_t nc) {
  std::lock_guard lock(mutex_);
  tcp_ = IsTcpMode(mode);
  return tcp_ ? OpenTcp(mode) : OpenSerial(mode, tt, nc);
}

bool Line::OpenTcp(const std::string& mode) {
  socket_.Close();
  if (mode.size() > kMaxTcpMode) return false;
  size_t colon = mode.find(':');
  if (colon == std::string::npos) return false;
  int port = plat::profile_text::LeadingInt(std::string_view(mode).substr(colon + 1), 0);
  auto address = plat::InetAddr(mode.substr(0, colon));
  // A port beyond 16 bits would silently name another one.
  if (!address || port < 1 || port > 65535) return false;
  plat::TcpSocket s = plat::TcpSocket::Connect(*address, static_cast<uint16_t>(port), kConnectTimeoutMs);
  if (!s.Valid() || !s.SetReceiveTimeout(kReceiveTimeoutMs)) return false;
  socket_ = std::move(s);
  return true;
}

bool Line::OpenSerial(const std::string& mode, int32_t tt, int32_t nc) {
  port_ = drv::OpenComPort(mode, drv::PortOptions{});
  if (!port_.Valid()) return false;
  plat::Dcb dcb;
  port_.GetCommState(&dcb);
  t_ = MessageTime(tt, nc, dcb.baudRate);
  return true;
}

void Line::Close() {
  std::lock_guard lock(mutex_);
  socket_.Close();
  port_.Close();
}

bool Line::IsTcp() {
  std::lock_guard lock(mutex_);
  return tcp_;
}

bool Line::IsOpen() {
  std::lock_guard lock(mutex_);
  return tcp_ ? socket_.Valid() : port_.Valid();
}

void Line::SetCurrent(const std::string& mode, int32_t tt, int32_t nc) {
  std::lock_guard lock(mutex_);
  current_.mode = mode;
  current_.tt = tt;
  current_.nc = nc;
  tcp_ = IsTcpMode(mode);
}

LineConfig Line::Current() {
  std::lock_guard lock(mutex_);
  LineConfig c = current_;
  c.crlf = crlf_;
  c.eotReply = eotReply_;
  return c;
}

void Line::SetFraming(bool crlf, int32_t eotReply) {
  crlf_ = crlf;
  eotReply_ = eotReply;
}

Framing Line::CurrentFraming() {
  std::lock_guard lock(mutex_);
  return Framing{crlf_, tcp_, static_cast<int32_t>(t_)};
}

bool Line::Connected() {
  return socket_.Valid() || OpenLine(current_.mode, current_.tt, current_.nc);
}

bool Line::Receive(char* buffer, uint32_t room, uint32_t* count) {
  std::lock_guard lock(mutex_);
  *count = 0;
  if (!tcp_) return port_.ReadFile(buffer, room, count);
  if (!Connected()) return false;
  switch (socket_.Receive(buffer, room, count)) {
    case plat::RecvStatus::Data:
    case plat::RecvStatus::TimedOut: return true;
    case plat::RecvStatus::Closed: socket_.Close(); return true;  // the next pass connects again
    case plat::RecvStatus::Failed: break;
  }
  return false;
}

bool Line::Send(std::string_view text) {
  std::lock_guard lock(mutex_);
  uint32_t length = static_cast<uint32_t>(text.size());
  if (!tcp_) {
    uint32_t done = 0;
    return port_.WriteFile(text.data(), length, &done) && done == length;
  }
  return Connected() && socket_.Send(text.data(), length) >= 0;
}

void Line::Recover() {
  std::lock_guard lock(mutex_);
  uint32_t errors = 0;
  if (!tcp_) {
    port_.PurgeComm(kPurgeAll);
    if (!port_.ClearCommError(&errors, nullptr)) errors = 0;
    port_.Close();
  }
  OpenLine(current_.mode, current_.tt, current_.nc);
  if (tcp_) return;
  port_.PurgeComm(kPurgeAll);
  uint32_t cleared = 0;
  port_.ClearCommError(&cleared, nullptr);
  if (journal_) journal_(LineErrorText(plat::ModuleFileName(), errors));
}

}  // namespace raw232
