// The transmitter dialogue and its recovery rules, apart from the port itself: the set-up
// sequence, the measurement request, and the poll that collects one answer per cycle.
//
// The transmitter is polled: each poll reads the answer to the previous request and sends the
// next one, so no cycle waits for the instrument once it is set up. Three polls without a complete
// answer purge the line and repeat the request; the third repeat without answer (the ninth silent
// poll) marks the transmitter failed and closes the port; polls in the failed (or never set-up)
// state re-open it on every 30th count of the re-open counter.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/hygrolog/answer_decode.h"
#include "platform/clock.h"

namespace hygrolog {

// The port as the dialogue uses it; the real one is a COM port, tests give a scripted one.
class TransmitterLine {
 public:
  virtual ~TransmitterLine() = default;
  // Opens and configures the port from its text "COM%i:%s".
  virtual bool Open(const std::string& portText) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sends the text unchanged; the result is not used.
  virtual void Write(std::string_view text) = 0;
  // The bytes read at once (never waits), 0 when none or on failure.
  virtual uint32_t Read(char* buffer, uint32_t size) = 0;
  // Discards both directions and clears the line error.
  virtual void PurgeAndClear() = 0;
};

enum class PortTry { NotOpened, NoAnswer, Accepted };

class Transmitter {
 public:
  static constexpr uint32_t kBufferSize = 256;
  static constexpr uint32_t kOverlong = 254;  // a count this large without CR is no answer
  static constexpr int kMissesBeforeRepeat = 3;
  static constexpr int kRepeatsBeforeFailure = 2;
  static constexpr int kReopenEvery = 30;

  Transmitter(TransmitterLine& line, plat::Clock& clock) : line_(line), clock_(clock) {}

  // The port to use from now on; scanMode: found by scanning (values unpublished until the
  // first answer), else given (channels in error until the first answer).
  void UsePort(std::string portText, bool scanMode);

  // A scan step: opens the port, sets the transmitter up and sends the first request; a port
  // whose transmitter does not complete the set-up is closed again.
  PortTry TryPort(const std::string& portText);

  // The set-up sequence on the open port (2.85 s, or 3.45 s when "SERI H" is repeated).
  bool SetUp();
  // Sends "SEND\r", opening (and setting up) the port first when it is closed.
  void Request();
  // Once per cycle: the answer to the last request, the next request, recovery.
  void Poll();
  void Close() { line_.Close(); }

  // The ReadChannel answer for a channel: 1 new value, 0 nothing, -1 error; *value is the
  // humidity for channel 1 and the temperature for any other channel.
  int32_t Read(int channel, float* value) const;

  bool Configured() const { return configured_; }
  bool Failed() const { return failed_; }
  bool ValueValid() const { return valueValid_; }

 private:
  uint32_t ReadSome();  // one read of at most 100 bytes during the set-up
  bool CollectAnswer(Measurement* m);
  void Miss();

  TransmitterLine& line_;
  plat::Clock& clock_;
  std::string portText_;
  bool scanMode_ = false;
  bool configured_ = false;
  bool failed_ = false;
  bool valueValid_ = false;
  Measurement last_;
  char buffer_[kBufferSize] = {};
  uint32_t count_ = 0;
  int misses_ = 0;
  int retries_ = 0;
  int64_t reopenCounter_ = 0;
  std::string setupAnswer_;  // the last set-up read
};

}  // namespace hygrolog
