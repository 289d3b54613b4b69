// The transmitter's line on a real COM port, reporting every opening attempt in the COM-open
// variable when there is one.
#pragma once
#include "drivers/hygrolog/transmitter_port.h"
#include "drivers/hygrolog/transmitter.h"

namespace hygrolog {

class ComLine : public TransmitterLine {
 public:
  // From now on each opening attempt writes 1.0 (the device opened) or 0.0 into this variable.
  void ReportOpeningTo(int variable) { comOpenVariable_ = variable; }

  bool Open(const std::string& portText) override;
  void Close() override { port_.ClosePort(); }
  bool IsOpen() const override { return port_.IsOpen(); }
  void Write(std::string_view text) override { port_.Write(text); }
  uint32_t Read(char* buffer, uint32_t size) override { return port_.Read(buffer, size); }
  void PurgeAndClear() override { port_.PurgeAndClear(); }

 private:
  TransmitterPort port_;
  int comOpenVariable_ = -1;
};

}  // namespace hygrolog
