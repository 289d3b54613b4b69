// The simulated GPIB bus: one board (what the board's library calls) and the controller in
// charge that gpibsim plays (what its commands do). The bus is a monitor: board calls and
// controller transfers run on their own threads and meet under one lock.
//
// A controller transfer addresses the board (listen for a write, talk for a read) while it
// lasts, and ends itself: a write once the board has taken every byte, a read at EOI or the
// controller's end byte; either when the controller's time-out runs out. The board sees the
// addressing as LACS or TACS in its status word. The board re-initialised with ibonl(ud, 1)
// drops the transfer it has already seen (reported by ibwait, or bytes moved): the controller's
// side of it ends at once as timed out. ibonl also puts every setting back to the board's own.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "hw/gpib/sim_wire.h"

namespace gpibsim {

// The board's own settings (its configuration program's), which ibfind and ibonl(ud, 1) give.
struct BoardSettings {
  int pad = 1;      // primary address
  int tmo = 13;     // time-out code (10 s)
  bool eot = true;  // EOI with the last byte of a write
  int eos = 0;      // ibeos word
};

struct ControllerRead {
  bool timedOut = false;  // no end came (the bytes show what came before)
  bool eoi = false;
  std::string bytes;
};

class Bus {
 public:
  explicit Bus(BoardSettings own) : own_(own), now_(own) {}

  // One call of the board's library coming over connection `link`; the reply to send back.
  // A descriptor is good on the connection whose ibfind made it, until ibonl(ud, 0).
  gpib::sim::Reply Serve(int link, const gpib::sim::Request& request);
  // The connection has gone: its board goes off the bus.
  void LinkGone(int link);

  // The controller writes bytes to the listener at address (EOI on the last one when eoi);
  // true when the board took them all within timeoutMs. No board at the address: false at once.
  bool Write(int address, std::string_view bytes, bool eoi, uint32_t timeoutMs);
  // The controller reads from the talker at address until EOI, endByte (-1: none) or timeoutMs.
  ControllerRead Read(int address, int endByte, uint32_t timeoutMs);
  // "online pad=5 tmo=11 eot=1 eos=0x040a" or "offline".
  std::string Describe();

 private:
  struct Byte {
    char c;
    bool eoi;
  };
  struct Transfer {
    bool toBoard = true;       // the controller writes (board listens)
    std::deque<Byte> bytes;    // a write's bytes not yet taken
    bool seen = false;         // the board has reported or moved it
    bool dropped = false;      // the board re-initialised after seeing it
  };
  using Lock = std::unique_lock<std::mutex>;
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;

  gpib::sim::Reply Call(const gpib::sim::Request& r, Lock& lock);
  gpib::sim::Reply Ask(int option);
  gpib::sim::Reply Config(int option, int value);
  gpib::sim::Reply Online(int v);
  gpib::sim::Reply ReadBytes(int count, Lock& lock);
  gpib::sim::Reply WriteBytes(const std::string& data, Lock& lock);
  gpib::sim::Reply WaitFor(int mask, Lock& lock);
  // The addressed-state bits of the current transfer; `see` marks it seen.
  int StateBits(bool see);
  gpib::sim::Reply Done(int extraSta, int err = 0, int32_t cnt = 0);
  bool Matches(char c) const;
  Deadline BoardDeadline() const;
  // Waits for a change; false when the deadline passed.
  bool WaitChange(Lock& lock, const Deadline& deadline);
  bool Present(int address) const { return online_ && now_.pad == address; }
  void DropTransfer();

  std::mutex mu_;
  std::condition_variable changed_;
  BoardSettings own_;
  BoardSettings now_;
  bool online_ = false;
  bool systemController_ = false;
  int owner_ = -1;  // the connection whose descriptor is good
  std::optional<Transfer> transfer_;
  std::deque<Byte> fromBoard_;  // bytes of the board's ibwrt not yet taken
};

}  // namespace gpibsim
