#include "platform/testing/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/posix/serial_speed.h"

namespace plat::testing {

PtyLine::PtyLine(std::string linkPath) : link_(std::move(linkPath)) { OpenPair(); }

PtyLine::~PtyLine() { Hangup(); }

bool PtyLine::OpenPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return false;
  const char* slave = nullptr;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || (slave = ptsname(master_)) == nullptr) {
    Hangup();
    return false;
  }
  keeper_ = open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios t{};
  if (keeper_ < 0 || tcgetattr(keeper_, &t) != 0) {
    Hangup();
    return false;
  }
  // Raw from the start, so nothing the far end writes before the port opens is echoed back.
  cfmakeraw(&t);
  tcsetattr(keeper_, TCSANOW, &t);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  unlink(link_.c_str());
  if (symlink(slave, link_.c_str()) != 0) {
    Hangup();
    return false;
  }
  return true;
}

void PtyLine::MapCom(int n) const { setenv(("QR_COM" + std::to_string(n)).c_str(), link_.c_str(), 1); }

std::string PtyLine::ComEnv(int n) const { return "QR_COM" + std::to_string(n) + "=" + link_; }

bool PtyLine::Write(std::string_view bytes) {
  size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return master_ >= 0;
}

std::string PtyLine::ReadAvailable() {
  std::string out;
  char buf[512];
  while (master_ >= 0) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string PtyLine::ReadUntil(std::string_view end, uint32_t timeoutMs) {
  std::string out;
  const uint32_t start = timeGetTime();
  while (master_ >= 0) {
    out += ReadAvailable();
    if (!end.empty() && out.size() >= end.size() &&
        out.compare(out.size() - end.size(), end.size(), end) == 0)
      break;
    uint32_t spent = timeGetTime() - start;
    if (spent >= timeoutMs) break;
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(timeoutMs - spent));
  }
  return out;
}

std::string PtyLine::ReadFor(uint32_t ms) { return ReadUntil("", ms); }

bool PtyLine::WriteGarbage(size_t count, uint32_t seed) {
  std::string noise(count, '\0');
  for (auto& c : noise) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(0x20 + (seed >> 16) % 0x5F);  // printable, never CR or LF
  }
  return Write(noise);
}

bool PtyLine::LineSettings(termios* t) const { return keeper_ >= 0 && tcgetattr(keeper_, t) == 0; }

bool PtyLine::LineSpeed(uint32_t* rate) const { return keeper_ >= 0 && GetLineSpeed(keeper_, rate); }

void PtyLine::Hangup() {
  if (master_ >= 0) close(master_);
  if (keeper_ >= 0) close(keeper_);
  master_ = keeper_ = -1;
  unlink(link_.c_str());
}

bool PtyLine::Restore() {
  Hangup();
  return OpenPair();
}

std::string MappedPtyLine::NewLinkPath() {
  char tmpl[] = "/tmp/qrline.XXXXXX";
  if (!mkdtemp(tmpl)) return "/nonexistent/line";
  return std::string(tmpl) + "/line";
}

MappedPtyLine::MappedPtyLine(std::initializer_list<int> ports) : PtyLine(NewLinkPath()), ports_(ports) {
  setenv("QR_PORTMAP", "/nonexistent/ports.ini", 1);
  for (int n = 1; n <= 4; ++n) setenv(("QR_COM" + std::to_string(n)).c_str(), "none", 1);
  for (int n : ports_) MapCom(n);
}

MappedPtyLine::~MappedPtyLine() {
  for (int n : ports_) unsetenv(("QR_COM" + std::to_string(n)).c_str());
  std::string dir = LinkPath().substr(0, LinkPath().rfind('/'));
  unlink(LinkPath().c_str());
  rmdir(dir.c_str());
}

}  // namespace plat::testing
