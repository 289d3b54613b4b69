// Rates outside the classic termios table (14400, 56000, 128000 baud ...), through termios2.
// Kept apart from serial_port.cc: the kernel's termios2 header cannot share a file with glibc's
// <termios.h>.
#pragma once
#include <cstdint>

namespace plat {

// Sets both directions to the rate; false when the device does not run within 2 % of it (the
// other settings of the line are not touched).
bool SetLineSpeed(int fd, uint32_t rate);

// The output rate the line runs at.
bool GetLineSpeed(int fd, uint32_t* rate);

}  // namespace plat
