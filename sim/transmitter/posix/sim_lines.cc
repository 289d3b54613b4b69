// The two ends a simulated transmitter can answer on.
#include <termios.h>

#include <utility>

#include "platform/comm_dcb.h"
#include "platform/testing/pty_line.h"
#include "sim/transmitter/sim_com_port.h"
#include "sim/transmitter/transmitter_sim.h"

namespace sim {
namespace {

struct Speed {
  uint32_t baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {{110, B110},     {150, B150},     {300, B300},     {600, B600},
                             {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                             {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

// Whether the far side has set the line to the definition's speed. A pseudo-terminal keeps only
// the speed of what the port side sets (it reports 8 data bits without parity whatever was asked),
// so the speed is what tells a port set for the transmitter from one that is not.
bool SpeedMatches(const termios& t, const plat::Dcb& d) {
  speed_t speed = cfgetospeed(&t);
  for (const auto& s : kSpeeds)
    if (s.code == speed) return s.baud == d.baudRate;
  return false;
}

class PtySimLine : public SimLine {
 public:
  PtySimLine(const std::string& link, const plat::Dcb& expected) : pty_(link), expected_(expected) {}
  bool Ok() const override { return pty_.Ok(); }
  std::string Read(uint32_t waitMs) override { return pty_.ReadFor(waitMs); }
  bool Write(std::string_view bytes) override { return pty_.Write(bytes); }
  bool Understood() override {
    termios t{};
    return pty_.LineSettings(&t) && SpeedMatches(t, expected_);
  }

 private:
  plat::testing::PtyLine pty_;
  plat::Dcb expected_;
};

class PortSimLine : public SimLine {
 public:
  PortSimLine(int n, const std::string& settings) : port_(n, settings) {}
  bool Ok() const override { return port_.Ok(); }
  std::string Read(uint32_t waitMs) override { return port_.Read(waitMs); }
  bool Write(std::string_view bytes) override { return port_.Write(bytes); }
  bool Understood() override { return true; }  // both ends were set by their users

 private:
  SimComPort port_;
};

}  // namespace

std::unique_ptr<SimLine> PseudoTerminalLine(const std::string& linkPath, const std::string& settings) {
  plat::Dcb expected;
  plat::BuildCommDCB(settings, &expected);
  return std::make_unique<PtySimLine>(linkPath, expected);
}

std::unique_ptr<SimLine> ComPortLine(int n, const std::string& settings) {
  return std::make_unique<PortSimLine>(n, settings);
}

}  // namespace sim
