#include "drivers/multilog/logger.h"

namespace multilog {

const drv::PortChoiceRule kLoggerPorts = {"48,N,8,1", false, 4, false, true, true, "Erreur de communication"};

drv::Probe Logger::TryPort(const std::string& portText, const std::function<bool()>& canRun) {
  if (!line_.OpenPort(portText)) return drv::Probe::NotOpened;
  line_.WriteLine(kModelQuery);
  clock_.SleepMs(kAnswerWaitMs);
  std::string answer;
  if (line_.ReadLine(&answer, true) && answer == kModelAnswer && canRun()) return drv::Probe::Accepted;
  line_.ClosePort();
  return drv::Probe::NoAnswer;
}

void Logger::Start(std::string portText) {
  portText_ = std::move(portText);
  for (int i = 0; i < kChannels; ++i) values_[i] = 0.0f, garbled_[i] = false;
  tooManyMisses_ = false;
  misses_ = 0;
  Query(0);
  UpdateFailed();
}

void Logger::Query(int channel) {
  channel_ = channel;
  line_.WriteLine(ChannelQuery(channel));
}

void Logger::OnSignal() {
  if (failed_) {
    misses_ = 0;
    return;
  }
  std::string answer;
  if (line_.ReadLine(&answer, true)) {
    float v = 0;
    bool number = DecodeTenths(answer, &v);
    if (number) values_[channel_] = v;
    garbled_[channel_] = !number;
    Query((channel_ + 1) % kChannels);
  } else {
    ++misses_;
  }
  if (misses_ > kMaxMisses) tooManyMisses_ = true;
  UpdateFailed();
}

void Logger::OnRunChange(float value) {
  if (value == 0.0f || !failed_) return;
  if (line_.IsOpen()) line_.ClosePort();
  if (line_.OpenPort(portText_)) {
    tooManyMisses_ = false;
    misses_ = 0;
    Query(0);
  }
  UpdateFailed();
}

int32_t Logger::Read(int channel, float* value) const {
  *value = values_[channel];
  return failed_ || garbled_[channel] ? -1 : 1;
}

}  // namespace multilog
