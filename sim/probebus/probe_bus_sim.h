// A simulated probe bus on a serial line, answering in a thread of its own: on a pseudo-terminal
// (tests, a user at a terminal: map a COM port to its link with QR_COM<n>) or on a real COM port.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/probebus/probe_bus_model.h"
#include "sim/transmitter/transmitter_sim.h"

namespace sim {

class ProbeBusSim {
 public:
  ProbeBusSim(std::unique_ptr<SimLine> line, std::vector<BusProbe> probes, uint32_t answerDelayMs = 10,
              uint32_t seed = 1);
  ~ProbeBusSim();
  ProbeBusSim(const ProbeBusSim&) = delete;
  ProbeBusSim& operator=(const ProbeBusSim&) = delete;

  bool Ok() const { return line_->Ok(); }

  // Changes the probe at address (nothing when there is none), under the bus's lock.
  void Change(int address, const std::function<void(BusProbe&)>& change);
  void SetFaults(int address, const ProbeFaults& faults) {
    Change(address, [&](BusProbe& p) { p.faults = faults; });
  }
  // When each request to address came (steady ms); -1: the lines that were no request.
  std::vector<uint64_t> RequestTimes(int address);
  size_t RequestCount();

 private:
  void Run();

  std::unique_ptr<SimLine> line_;
  std::mutex mutex_;
  ProbeBusModel model_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
