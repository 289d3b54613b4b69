#include "drivers/sondex/probe.h"

#include <climits>
#include <string_view>

#include "drivers/sondex/reading_decode.h"

namespace sondex {

const drv::PortChoiceRule kProbePorts = {"19,N,8,1", true, 4, true, true, true, "Pas de communication"};

drv::Probe ProbeReader::TryPort(const std::string& portText) {
  if (!line_.OpenPort(portText)) return drv::Probe::NotOpened;
  for (int poll = 0; poll < kSearchPolls; ++poll) {
    clock_.SleepMs(kSearchPeriodMs);
    if (Poll()) return drv::Probe::Accepted;
  }
  line_.ClosePort();
  return drv::Probe::NoAnswer;
}

bool ProbeReader::Poll() {
  if (misses_ < INT_MAX) ++misses_;
  bool accepted = Collect();
  if (!accepted && misses_ > kSilentPolls) {
    count_ = 0;
    line_.ResetPort();
  }
  return accepted;
}

bool ProbeReader::Collect() {
  uint32_t got = line_.ReadRaw(buffer_ + count_, kBufferSize - count_);
  if (got == 0) return false;
  count_ += got;
  if (count_ >= kDropAt) {
    count_ = 0;
    return false;
  }
  std::optional<float> reading = FindReading(std::string_view(buffer_, count_));
  if (!reading) return false;  // the bytes wait for the rest
  temperature_ = *reading;
  count_ = 0;
  misses_ = 0;
  return true;
}

int32_t ProbeReader::Read(float* value) const {
  *value = temperature_;
  return misses_ > kSilentPolls ? -1 : 1;
}

}  // namespace sondex
