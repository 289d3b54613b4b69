#include "platform/posix/serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace plat {

bool SetLineSpeed(int fd, uint32_t rate) {
  termios2 t{};
  if (rate == 0 || ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag = (t.c_cflag & ~CBAUD) | BOTHER;
  t.c_cflag &= ~(CBAUD << IBSHIFT);  // the input rate follows the output rate
  t.c_ispeed = t.c_ospeed = rate;
  if (ioctl(fd, TCSETS2, &t) != 0) return false;
  // A UART sets the closest rate its divisor allows and says so; beyond 2 % framing breaks.
  uint32_t actual = 0;
  if (!GetLineSpeed(fd, &actual)) return false;
  uint64_t diff = actual > rate ? actual - rate : rate - actual;
  return diff * 50 <= rate;
}

bool GetLineSpeed(int fd, uint32_t* rate) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  *rate = t.c_ospeed;
  return true;
}

}  // namespace plat
