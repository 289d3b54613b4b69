// A simulated multi-sensor reference on a serial line, answering in a thread of its own: on a
// pseudo-terminal (tests, a terminal: map a COM port to its link with QR_COM<n>) or a COM port.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/tempcheck/tempcheck_model.h"
#include "sim/transmitter/transmitter_sim.h"

namespace sim {

class TempcheckSim {
 public:
  // The faults hold from the first answer on.
  TempcheckSim(std::unique_ptr<SimLine> line, TempcheckOptions options = {}, const TempcheckFaults& faults = {});
  ~TempcheckSim();
  TempcheckSim(const TempcheckSim&) = delete;
  TempcheckSim& operator=(const TempcheckSim&) = delete;

  bool Ok() const { return line_->Ok(); }
  void SetFaults(const TempcheckFaults& faults);
  // Query lines received so far, and how many equal `query`.
  std::vector<std::string> Queries();
  int Count(const std::string& query);

 private:
  void Run();

  std::unique_ptr<SimLine> line_;
  std::mutex mutex_;
  TempcheckModel model_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
