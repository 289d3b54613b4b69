// Opening, configuring and closing a port; reads and writes are in serial_port_io.cc.
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/posix/serial_speed.h"
#include "platform/serial_port.h"

namespace plat {
namespace {

struct BaudCode {
  uint32_t rate;
  speed_t code;
};

constexpr BaudCode kBauds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};

bool SpeedCode(uint32_t rate, speed_t* code) {
  for (const auto& b : kBauds) {
    if (b.rate == rate) return (*code = b.code), true;
  }
  return false;
}

uint32_t SpeedRate(int fd, speed_t code) {
  for (const auto& b : kBauds) {
    if (b.code == code) return b.rate;
  }
  uint32_t rate = 0;
  return GetLineSpeed(fd, &rate) ? rate : 9600;
}

// Raw mode: no echo, no line editing, no character translation, no signals. VMIN 1 with the
// descriptor non-blocking makes "no data" (EAGAIN) distinct from a hang-up (read gives 0).
void MakeRaw(termios* t) {
  cfmakeraw(t);
  t->c_cflag |= CLOCAL | CREAD;
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
}

Dcb DcbFromTermios(int fd, const termios& t) {
  Dcb d;
  d.baudRate = SpeedRate(fd, cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5:
      d.byteSize = 5;
      break;
    case CS6:
      d.byteSize = 6;
      break;
    case CS7:
      d.byteSize = 7;
      break;
    default:
      d.byteSize = 8;
      break;
  }
  if (t.c_cflag & PARENB) {
    bool odd = t.c_cflag & PARODD;
    d.parity =
        (t.c_cflag & CMSPAR) ? (odd ? Parity::Mark : Parity::Space) : (odd ? Parity::Odd : Parity::Even);
  }
  d.stopBits = (t.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
  d.outxCtsFlow = t.c_cflag & CRTSCTS;
  d.outX = t.c_iflag & IXON;
  d.inX = t.c_iflag & IXOFF;
  return d;
}

// A rate outside the table is set afterwards through SetLineSpeed; the table's 9600 stands in.
void TermiosFromDcb(const Dcb& d, termios* t) {
  speed_t speed = B9600;
  SpeedCode(d.baudRate, &speed);
  MakeRaw(t);
  cfsetispeed(t, speed);
  cfsetospeed(t, speed);
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t->c_cflag = (t->c_cflag & ~CSIZE) | kSizes[d.byteSize - 5];
  t->c_cflag &= ~(PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t->c_iflag &= ~(INPCK | IXON | IXOFF);
  switch (d.parity) {
    case Parity::None:
      break;
    case Parity::Odd:
      t->c_cflag |= PARENB | PARODD;
      break;
    case Parity::Even:
      t->c_cflag |= PARENB;
      break;
    case Parity::Mark:
      t->c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::Space:
      t->c_cflag |= PARENB | CMSPAR;
      break;
  }
  if (d.parity != Parity::None) t->c_iflag |= INPCK;
  // Linux has no 1.5 stop bits; the UART sends 1.5 for 5-bit characters when asked for 2.
  if (d.stopBits != StopBits::One) t->c_cflag |= CSTOPB;
  if (d.outxCtsFlow || d.rtsControl == RtsControl::Handshake) t->c_cflag |= CRTSCTS;
  if (d.outX) t->c_iflag |= IXON;
  if (d.inX) t->c_iflag |= IXOFF;
}

// glibc reads the settings back and reports EINVAL when the kernel changed the size or parity it
// was given. A pseudo-terminal always does (it stays 8 bits without parity) after taking all the
// rest, so there that is no failure: tests run 7-bit even-parity lines on them.
bool ApplyTermios(int fd, const termios& t) {
  if (tcsetattr(fd, TCSANOW, &t) == 0) return true;
  struct stat st {};
  constexpr unsigned kPtySlaveMajorFirst = 136, kPtySlaveMajorLast = 143;
  return errno == EINVAL && fstat(fd, &st) == 0 && major(st.st_rdev) >= kPtySlaveMajorFirst &&
         major(st.st_rdev) <= kPtySlaveMajorLast;
}

void SetModemLine(int fd, int line, bool on) {
  // Pseudo-terminals and some adapters have no modem lines; that is not an error of the port.
  ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

}  // namespace

SerialPort::~SerialPort() { Close(); }

SerialPort::SerialPort(SerialPort&& other) noexcept { *this = std::move(other); }

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    device_ = std::move(other.device_);
    dcb_ = other.dcb_;
    timeouts_ = other.timeouts_;
    mask_ = other.mask_;
    kernelRs485_ = other.kernelRs485_;
    errors_ = other.errors_;
  }
  return *this;
}

SerialPort SerialPort::Open(std::string_view name) {
  SerialPort p;
  std::string device = ComPortDevice(ComPortNumber(name));
  if (device.empty()) return p;
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return p;
  termios t{};
  // Exclusive use stands for Windows' "no sharing"; flock also holds against root, which
  // TIOCEXCL does not.
  if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || tcgetattr(fd, &t) != 0) {
    close(fd);
    return p;
  }
  Dcb current = DcbFromTermios(fd, t);
  MakeRaw(&t);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    close(fd);
    return p;
  }
  p.fd_ = fd;
  p.device_ = std::move(device);
  p.dcb_ = current;
  p.LineUsable();  // takes the counters' base line
  return p;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  if (kernelRs485_) ApplyRs485(false);
  close(fd_);
  fd_ = -1;
  kernelRs485_ = false;
  errors_ = LineErrorLatch();
}

bool SerialPort::GetCommState(Dcb* dcb) const {
  if (fd_ < 0) return false;
  *dcb = dcb_;
  return true;
}

bool SerialPort::SetCommState(const Dcb& dcb) {
  stateError_.clear();
  if (fd_ < 0) return (stateError_ = "the port is not open"), false;
  stateError_ = LineSettingsProblem(dcb);
  if (!stateError_.empty()) return (stateError_ = device_ + " cannot run with " + stateError_), false;
  termios before{};
  if (tcgetattr(fd_, &before) != 0) return (stateError_ = device_ + ": " + strerror(errno)), false;
  termios t = before;
  TermiosFromDcb(dcb, &t);
  speed_t code;
  bool classic = SpeedCode(dcb.baudRate, &code);
  if (!ApplyTermios(fd_, t)) return (stateError_ = device_ + ": " + strerror(errno)), false;
  if (!classic && !SetLineSpeed(fd_, dcb.baudRate)) {
    tcsetattr(fd_, TCSANOW, &before);  // nothing of the block stays half applied
    stateError_ = device_ + " cannot run at " + std::to_string(dcb.baudRate) + " baud";
    return false;
  }
  dcb_ = dcb;
  ApplyModemLines(dcb);
  return true;
}

bool SerialPort::ApplyModemLines(const Dcb& dcb) {
  if (dcb.dtrControl != DtrControl::Handshake)
    SetModemLine(fd_, TIOCM_DTR, dcb.dtrControl == DtrControl::Enable);
  bool toggle = dcb.rtsControl == RtsControl::Toggle;
  if (toggle || kernelRs485_) ApplyRs485(toggle);
  // Without the kernel's RS-485 mode, toggling is done around each write (serial_port_io.cc).
  if (dcb.rtsControl == RtsControl::Enable) SetModemLine(fd_, TIOCM_RTS, true);
  if (dcb.rtsControl == RtsControl::Disable || (toggle && !kernelRs485_)) SetModemLine(fd_, TIOCM_RTS, false);
  return true;
}

bool SerialPort::ApplyRs485(bool toggle) {
  serial_rs485 rs{};
  if (toggle) rs.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  kernelRs485_ = ioctl(fd_, TIOCSRS485, &rs) == 0 && toggle;
  return kernelRs485_;
}

bool SerialPort::SetCommTimeouts(const CommTimeouts& t) {
  if (fd_ < 0) return false;
  timeouts_ = t;
  return true;
}

bool SerialPort::GetCommTimeouts(CommTimeouts* t) const {
  if (fd_ < 0) return false;
  *t = timeouts_;
  return true;
}

bool SerialPort::SetupComm(uint32_t, uint32_t) { return fd_ >= 0; }

bool SerialPort::PurgeComm(uint32_t flags) {
  if (fd_ < 0) return false;
  bool rx = flags & (PURGE_RXCLEAR | PURGE_RXABORT);
  bool tx = flags & (PURGE_TXCLEAR | PURGE_TXABORT);
  if (rx && tx) return tcflush(fd_, TCIOFLUSH) == 0;
  if (rx) return tcflush(fd_, TCIFLUSH) == 0;
  if (tx) return tcflush(fd_, TCOFLUSH) == 0;
  return true;
}

// Reads the line counters into the latch; false when the device is gone. A line without
// counters (ENOTTY, EINVAL) simply reports no line error.
bool SerialPort::LineUsable() {
  serial_icounter_struct c{};
  if (ioctl(fd_, TIOCGICOUNT, &c) == 0) {
    errors_.Observe({static_cast<uint32_t>(c.frame), static_cast<uint32_t>(c.overrun),
                     static_cast<uint32_t>(c.parity), static_cast<uint32_t>(c.brk),
                     static_cast<uint32_t>(c.buf_overrun)});
    return true;
  }
  return errno != EIO && errno != ENODEV && errno != ENXIO;
}

bool SerialPort::ClearCommError(uint32_t* errors, ComStat* stat) {
  if (fd_ < 0 || !LineUsable()) return false;
  int in = 0, out = 0;
  if (ioctl(fd_, FIONREAD, &in) != 0 || ioctl(fd_, TIOCOUTQ, &out) != 0) return false;
  if (stat) *stat = {static_cast<uint32_t>(in), static_cast<uint32_t>(out)};
  uint32_t word = errors_.Take();
  if (errors) *errors = word;
  return true;
}

bool SerialPort::SetCommMask(uint32_t mask) {
  if (fd_ < 0 || (mask & ~EV_TXEMPTY)) return false;
  mask_ = mask;
  return true;
}

bool SerialPort::WaitCommEvent(uint32_t* events) {
  if (fd_ < 0 || !(mask_ & EV_TXEMPTY)) return false;
  if (tcdrain(fd_) != 0) return false;
  *events = EV_TXEMPTY;
  return true;
}

}  // namespace plat
