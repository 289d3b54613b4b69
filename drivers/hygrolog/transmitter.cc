#include "drivers/hygrolog/transmitter.h"

namespace hygrolog {
namespace {

constexpr std::string_view kRequest = "SEND\r";

}  // namespace

void Transmitter::UsePort(std::string portText, bool scanMode) {
  portText_ = std::move(portText);
  scanMode_ = scanMode;
}

PortTry Transmitter::TryPort(const std::string& portText) {
  if (!line_.Open(portText)) return PortTry::NotOpened;
  if (!SetUp()) {
    line_.Close();
    return PortTry::NoAnswer;
  }
  line_.Write(kRequest);
  return PortTry::Accepted;
}

uint32_t Transmitter::ReadSome() {
  char bytes[100];
  uint32_t n = line_.Read(bytes, sizeof bytes);
  setupAnswer_.assign(bytes, n);
  return n;
}

bool Transmitter::SetUp() {
  line_.Write("S\r");
  clock_.SleepMs(200);
  line_.Write("SERI H\r");
  clock_.SleepMs(600);
  if (ReadSome() == 0) {
    line_.Write("SERI H\r");
    clock_.SleepMs(600);
    if (ReadSome() == 0) return false;
  }
  line_.Write("UNIT M\r");
  clock_.SleepMs(600);
  if (ReadSome() == 0) return false;
  line_.Write("SMODE STOP\r");
  clock_.SleepMs(600);
  if (ReadSome() == 0 || setupAnswer_.find("STOP") == std::string::npos) return false;
  line_.Write("ECHO OFF\r");
  clock_.SleepMs(600);
  configured_ = true;
  clock_.SleepMs(250);
  return true;
}

void Transmitter::Request() {
  if (line_.IsOpen()) {
    line_.Write(kRequest);
    return;
  }
  if (!line_.Open(portText_)) return;
  // A transmitter set up before only needs its next request, which the next repeat sends.
  if (!configured_ && SetUp()) line_.Write(kRequest);
}

void Transmitter::Poll() {
  if (failed_ || !configured_) {
    if (reopenCounter_++ % kReopenEvery == 0) {
      Request();
      failed_ = failed_ || !line_.IsOpen();
      return;
    }
  }
  Measurement m;
  if (!CollectAnswer(&m)) return Miss();
  last_ = m;
  retries_ = misses_ = 0;
  count_ = 0;  // bytes after the CR go with the buffer
  failed_ = false;
  valueValid_ = true;
  Request();
}

bool Transmitter::CollectAnswer(Measurement* m) {
  uint32_t got = line_.IsOpen() ? line_.Read(buffer_ + count_, kBufferSize - count_) : 0;
  if (got == 0) return false;
  count_ += got;
  if (count_ >= kOverlong) {
    count_ = 0;
    return false;
  }
  std::string_view collected(buffer_, count_);
  size_t cr = collected.find('\r');
  return cr != std::string_view::npos && DecodeAnswer(collected.substr(0, cr), m);
}

void Transmitter::Miss() {
  if (++misses_ < kMissesBeforeRepeat) return;  // the answer may still come
  count_ = 0;
  misses_ = 0;
  if (++retries_ > kRepeatsBeforeFailure) {
    failed_ = true;
    line_.Close();
    reopenCounter_ = 0;
    retries_ = 0;
    return;
  }
  if (line_.IsOpen()) line_.PurgeAndClear();
  Request();
}

int32_t Transmitter::Read(int channel, float* value) const {
  *value = channel == 1 ? last_.humidity : last_.temperature;
  if (failed_) return -1;
  if (valueValid_) return 1;
  return scanMode_ ? 0 : -1;
}

}  // namespace hygrolog
