// The polling of the probes, one after the other on one bus, on the driver's own timing: a
// working probe is queried every Base_Acq_Time seconds, one in error every Retry_Time seconds;
// Max_Erreurs consecutive failed queries put a probe's variables in error, its first good answer
// makes them valid again (the values are written). A query is up to three attempts of a request
// and its answer. Times are 32-bit milliseconds compared by unsigned difference, so that the
// counter's wrap changes nothing.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "drivers/probe485/bus_line.h"
#include "drivers/probe485/probe_answer.h"
#include "drivers/probe485/probe_config.h"
#include "platform/clock.h"

namespace probe485 {

// Where the measurements go; the driver's writes them into the variable manager.
class VariableSink {
 public:
  virtual ~VariableSink() = default;
  virtual void Write(int variable, float value) = 0;  // the value, and the variable is valid
  virtual void PutInError(int variable) = 0;
};

struct ProbeEntry {
  int address = 0;
  int temperatureVariable = -1;  // -1: none
  int humidityVariable = -1;
  std::string temperatureName;
  std::string humidityName;
  uint32_t lastQuery = 0;
  bool queried = false;  // a probe never queried is due at once, whatever the clock says
  int errorCount = 0;
  bool inError = false;
  bool HasVariable() const { return temperatureVariable >= 0 || humidityVariable >= 0; }
};

// The exchanges since the start or the last reset: total and good, kept as one word so that a
// reader never sees more good exchanges than exchanges.
class ExchangeCounters {
 public:
  struct Figures {
    uint32_t total = 0;
    uint32_t good = 0;
  };
  void Count(bool good) { word_.fetch_add((uint64_t{1} << 32) | (good ? 1u : 0u), std::memory_order_relaxed); }
  Figures Read() const {
    uint64_t w = word_.load(std::memory_order_relaxed);
    return {static_cast<uint32_t>(w >> 32), static_cast<uint32_t>(w)};
  }
  void Reset() { word_.store(0, std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> word_{0};
};

class ProbeNetwork {
 public:
  static constexpr int kAttempts = 3;
  static constexpr uint32_t kIdleWithoutQueryMs = 5;

  ProbeNetwork(const BusSettings& settings, std::vector<ProbeEntry> probes, BusLine& line,
               VariableSink& sink, plat::Clock& clock);

  // One turn of the loop: the current probe is queried when due, then the next one becomes
  // current, then the pause (Idle_Time after a query, 5 ms otherwise). true when it queried.
  bool Step();
  [[noreturn]] void Run();

  // Up to three attempts of the request to address; the port is opened (or re-opened after a
  // line error) first. Counts the exchange.
  bool QueryProbe(int address, ProbeReading* reading);

  // For the end of the process (another thread): closes the port unless a query holds it past
  // waitMs, in which case the process end closes it.
  void CloseForQuit(uint32_t waitMs);

  ExchangeCounters& Counters() { return counters_; }
  const std::vector<ProbeEntry>& Probes() const { return probes_; }

 private:
  bool Due(const ProbeEntry& p, uint32_t now) const;
  void Query(ProbeEntry& p, uint32_t now);
  bool Attempt(int address, ProbeReading* reading);

  // Settings turned into milliseconds; negative ones count as 0 (never "for ever").
  uint32_t baseMs_, retryMs_, idleMs_;
  int maxErrors_;
  std::vector<ProbeEntry> probes_;
  size_t current_ = 0;
  BusLine& line_;
  VariableSink& sink_;
  plat::Clock& clock_;
  ExchangeCounters counters_;
  std::mutex portLock_;  // the loop holds it for each query; the quit closes the port under it
};

}  // namespace probe485
