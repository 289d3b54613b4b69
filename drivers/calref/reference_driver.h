// The driver around a reference dialogue: one poll per cycle, every value published as valid in
// every cycle (the initial 0.0 included), the information window on request.
#pragma once
#include <mutex>

#include "drivercore/driver.h"
#include "drivers/calref/reference_dialogue.h"

namespace calref {

class ReferenceDriver : public drv::Driver {
 public:
  // channelCount channels, valid from the start; lines end with lineTerminator.
  ReferenceDriver(int channelCount, char lineTerminator)
      : drv::Driver({.channelCount = channelCount, .moduleFlags = 1, .channelsStartValid = true}),
        line_(lineTerminator) {}

  void CloseDevice() override;
  void PollDevice() override;
  int32_t ReadChannel(int channel, char* value) override;
  void ShowDriverWindow() override;

 protected:
  virtual ReferenceDialogue& Dialogue() = 0;

  ComLine line_;

 private:
  // A quit on the message thread waits for the poll in progress (polls never wait for the line).
  std::mutex deviceLock_;
};

}  // namespace calref
