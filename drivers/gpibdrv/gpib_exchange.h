// The exchange with the GPIB controller, apart from the driver's threads so that it runs in
// tests on a scripted library and in virtual time: the transmit slot that the message thread
// fills, the text published for a message received, and one pass of the board thread.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "drivers/gpibdrv/gpib_config.h"
#include "hw/gpib/gpib.h"
#include "platform/clock.h"

namespace gpibdrv {

// The reply waiting for the controller's next read. Put and Take are atomic to each other, so
// a reply is never sent half-written.
class TransmitSlot {
 public:
  static constexpr size_t kSize = 300;
  // Replaces a text still waiting (an empty text leaves the slot empty). The text is cut so
  // that it, the two end-of-string bytes of EOS mode and a closing NUL fit in kSize bytes.
  void Put(std::string_view text);
  bool Holds();
  // The waiting text, the slot emptied; empty when none waits.
  std::string Take();

 private:
  std::mutex mu_;
  std::string text_;
};

constexpr long kReceiveSize = 800;

// The text of a message received (count bytes of data): up to the first NUL, CR or LF and, in
// EOS mode with EOS2 in use, the first EOS1 byte.
std::string ReceivedText(const char* data, long count, const GpibConfig& cfg);

// What the board thread does after each of its 10 ms sleeps, the board lock held by the caller.
class BoardPoller {
 public:
  BoardPoller(gpib::Library& lib, int board, TransmitSlot& slot, plat::Clock& clock,
              std::function<void(const std::string&)> publish)
      : lib_(lib), board_(board), slot_(slot), clock_(clock), publish_(std::move(publish)) {}

  // Refreshes the status; addressed to listen, reads and publishes a message; addressed to
  // talk, waits up to about 2 s for a reply and sends it. Each transfer ends with the board
  // online again and cfg applied anew (going online gives the board back its own settings).
  void Poll(const GpibConfig& cfg);

 private:
  void Listen(const GpibConfig& cfg);
  void Talk(const GpibConfig& cfg);

  gpib::Library& lib_;
  int board_;
  TransmitSlot& slot_;
  plat::Clock& clock_;
  std::function<void(const std::string&)> publish_;
};

}  // namespace gpibdrv
