// ReadFile and WriteFile of a serial port with the Windows time-out rules.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace plat {
namespace {

// How long a read may still wait, from the time-outs, the bytes already read and the times of
// the read's start and of its last byte. kInfinite: no limit.
uint32_t ReadWait(const CommTimeouts& t, uint32_t size, uint32_t got, uint32_t now, uint32_t start,
                  uint32_t lastByte) {
  constexpr uint32_t kInfinite = MAXDWORD;
  const bool intervalOnly = t.readIntervalTimeout == MAXDWORD;
  if (intervalOnly && t.readTotalTimeoutMultiplier == 0 && t.readTotalTimeoutConstant == 0) return 0;
  if (intervalOnly && t.readTotalTimeoutMultiplier == MAXDWORD) {
    // Returns at once with what has come, else with the first byte or after the constant.
    if (got > 0) return 0;
    uint32_t spent = now - start;
    return spent >= t.readTotalTimeoutConstant ? 0 : t.readTotalTimeoutConstant - spent;
  }
  uint32_t wait = kInfinite;
  uint64_t total = uint64_t{t.readTotalTimeoutMultiplier} * size + t.readTotalTimeoutConstant;
  if (total > 0) {
    uint64_t spent = now - start;
    wait = spent >= total ? 0 : static_cast<uint32_t>(std::min<uint64_t>(total - spent, kInfinite - 1));
  }
  if (got > 0 && t.readIntervalTimeout > 0 && !intervalOnly) {
    uint32_t gap = now - lastByte;
    uint32_t left = gap >= t.readIntervalTimeout ? 0 : t.readIntervalTimeout - gap;
    if (left < wait) wait = left;
  }
  return wait;
}

int PollTimeout(uint32_t wait) {
  return wait == MAXDWORD ? -1 : static_cast<int>(std::min<uint32_t>(wait, 1 << 30));
}

bool DeviceGone(int err) { return err == EIO || err == ENODEV || err == ENXIO || err == EBADF; }

}  // namespace

bool SerialPort::ReadFile(void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  if (fd_ < 0 || !LineUsable()) return false;
  if (dcb_.abortOnError && errors_.Word() != 0) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  const uint32_t start = timeGetTime();
  uint32_t lastByte = start;
  while (*done < size) {
    ssize_t n = read(fd_, out + *done, size - *done);
    if (n > 0) {
      *done += static_cast<uint32_t>(n);
      lastByte = timeGetTime();
      continue;
    }
    if (n == 0) return *done > 0;  // hung up: what came before still counts
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return *done > 0 && DeviceGone(errno);
    uint32_t wait = ReadWait(timeouts_, size, *done, timeGetTime(), start, lastByte);
    if (wait == 0) break;
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, PollTimeout(wait));
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return *done > 0;
  }
  return true;
}

bool SerialPort::WriteAll(const uint8_t* data, uint32_t size, uint32_t* done) {
  uint64_t total =
      uint64_t{timeouts_.writeTotalTimeoutMultiplier} * size + timeouts_.writeTotalTimeoutConstant;
  const uint32_t start = timeGetTime();
  while (*done < size) {
    ssize_t n = write(fd_, data + *done, size - *done);
    if (n > 0) {
      *done += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    int timeout = -1;
    if (total > 0) {
      uint64_t spent = timeGetTime() - start;
      if (spent >= total) return true;  // a write time-out is a short write, not a failure
      timeout = static_cast<int>(std::min<uint64_t>(total - spent, 1 << 30));
    }
    pollfd p{fd_, POLLOUT, 0};
    int r = poll(&p, 1, timeout);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
  return true;
}

bool SerialPort::WriteFile(const void* data, uint32_t size, uint32_t* done) {
  *done = 0;
  if (fd_ < 0 || !LineUsable()) return false;
  if (dcb_.abortOnError && errors_.Word() != 0) return false;
  // RTS toggle by hand where the kernel has no RS-485 mode for the line: RTS up while sending.
  const bool toggle = dcb_.rtsControl == RtsControl::Toggle && !kernelRs485_;
  int rts = TIOCM_RTS;
  if (toggle) ioctl(fd_, TIOCMBIS, &rts);
  bool ok = WriteAll(static_cast<const uint8_t*>(data), size, done);
  if (toggle) {
    tcdrain(fd_);
    ioctl(fd_, TIOCMBIC, &rts);
  }
  return ok;
}

}  // namespace plat
