#include "drivers/probe485/probe_network.h"

#include <algorithm>

namespace probe485 {
namespace {

// The longest interval that unsigned 32-bit differences still order.
constexpr uint64_t kMaxIntervalMs = 0x7FFFFFFF;

uint32_t Milliseconds(int64_t count, int64_t unit) {
  return static_cast<uint32_t>(std::clamp<int64_t>(count * unit, 0, kMaxIntervalMs));
}

constexpr size_t kAnswerBytes = 99;

}  // namespace

ProbeNetwork::ProbeNetwork(const BusSettings& settings, std::vector<ProbeEntry> probes, BusLine& line,
                           VariableSink& sink, plat::Clock& clock)
    : baseMs_(Milliseconds(settings.baseAcqTime, 1000)),
      retryMs_(Milliseconds(settings.retryTime, 1000)),
      idleMs_(Milliseconds(settings.idleTime, 1)),
      maxErrors_(settings.maxErreurs),
      probes_(std::move(probes)),
      line_(line),
      sink_(sink),
      clock_(clock) {}

bool ProbeNetwork::Due(const ProbeEntry& p, uint32_t now) const {
  if (!p.queried) return true;
  return now - p.lastQuery > (p.inError ? retryMs_ : baseMs_);
}

bool ProbeNetwork::Step() {
  bool queried = false;
  if (!probes_.empty()) {
    ProbeEntry& p = probes_[current_];
    if (p.HasVariable()) {
      uint32_t now = clock_.NowMs();
      if (Due(p, now)) {
        Query(p, now);
        queried = true;
      }
    }
    current_ = (current_ + 1) % probes_.size();
  }
  clock_.SleepMs(queried ? idleMs_ : kIdleWithoutQueryMs);
  return queried;
}

void ProbeNetwork::Run() {
  for (;;) Step();
}

void ProbeNetwork::Query(ProbeEntry& p, uint32_t now) {
  p.lastQuery = now;
  p.queried = true;
  ProbeReading r;
  if (QueryProbe(p.address, &r)) {
    p.errorCount = 0;
    p.inError = false;
    if (p.temperatureVariable >= 0) sink_.Write(p.temperatureVariable, r.temperature);
    if (p.humidityVariable >= 0) sink_.Write(p.humidityVariable, r.humidity);
    return;
  }
  if (p.inError) return;  // already in error: not counted further
  if (++p.errorCount < maxErrors_) return;
  p.inError = true;
  if (p.temperatureVariable >= 0) sink_.PutInError(p.temperatureVariable);
  if (p.humidityVariable >= 0) sink_.PutInError(p.humidityVariable);
}

bool ProbeNetwork::QueryProbe(int address, ProbeReading* reading) {
  std::lock_guard lock(portLock_);
  if (!line_.IsOpen()) line_.Open();
  if (!line_.ClearError()) line_.Open();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (Attempt(address, reading)) {
      counters_.Count(true);
      return true;
    }
    clock_.SleepMs(idleMs_);
    line_.ClearError();
  }
  counters_.Count(false);
  return false;
}

bool ProbeNetwork::Attempt(int address, ProbeReading* reading) {
  line_.PurgeInput();
  if (line_.Write(ProbeRequest(address))) line_.WaitSent();
  std::string answer = line_.Read(kAnswerBytes);
  return !answer.empty() && DecodeProbeAnswer(answer, reading);
}

void ProbeNetwork::CloseForQuit(uint32_t waitMs) {
  for (uint32_t waited = 0;; waited += 10) {
    std::unique_lock lock(portLock_, std::try_to_lock);
    if (lock.owns_lock()) return line_.Close();
    if (waited >= waitMs) return;
    plat::Sleep(10);
  }
}

}  // namespace probe485
