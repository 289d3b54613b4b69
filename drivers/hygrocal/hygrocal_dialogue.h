// The reference humidity transmitter's dialogue, one step per poll: a set-up of nine steps, then
// one "SEND" outstanding whose answer (ending in LF) is collected in the following polls.
//
// Set-up (every command ends with CR):
//   0  re-open the port                   not opened: failed at once
//   1  "S", attempts = 0
//   2  "SERI H"
//   3  its answer line                    five misses: back to step 0 (see below)
//   4  "UNIT M"
//   5  its answer line                    five misses: failed
//   6  "SMODE STOP"
//   7  an answer line holding STOP        five misses: failed
//   8  the first "SEND"
// Polling: ten polls without a byte end a series; the port is reset and the set-up runs again from
// step 1; the sixth series leaves the reference failed. A set-up that got no answer to "SERI H"
// five times also ends a series: a reference that never answers at all ends failed too, instead
// of re-opening its port for ever unreported.
#pragma once
#include <string>

#include "drivers/calref/reference_dialogue.h"

namespace hygrocal {

class HygrocalDialogue : public calref::ReferenceDialogue {
 public:
  static constexpr int kSeriesLimit = 5;
  static constexpr int kAttempts = 5;
  static constexpr int kPolling = 9;

  HygrocalDialogue(calref::ReferenceLine& line, calref::Bench& bench)
      : ReferenceDialogue(line, bench, kSeriesLimit, 2) {}

  // "COM1:" and the line settings; the port is opened by step 0.
  void UsePort(std::string portText) { portText_ = std::move(portText); }
  int Step() const { return step_; }

 protected:
  void Restart() override { step_ = 0; }
  void Exchange() override;

 private:
  void SetUpStep();
  // A step that read a set-up answer: the next step, or back to `retry` after a miss.
  void Answered(bool ok, int retry, bool failWhenExhausted);
  void Request();
  void Listen();

  std::string portText_;
  int step_ = 0;
  int attempts_ = 0;
};

}  // namespace hygrocal
