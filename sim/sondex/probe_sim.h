// A simulated streaming probe on a serial line, sending in a thread of its own: on a
// pseudo-terminal (tests, a user at a terminal: map a COM port to its link with QR_COM<n>) or on
// a real COM port.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/sondex/probe_model.h"
#include "sim/transmitter/transmitter_sim.h"

namespace sim {

class ProbeSim {
 public:
  // Faults are given here when they must hold from the first byte on.
  ProbeSim(std::unique_ptr<SimLine> line, ProbeOptions options = {}, const ProbeFaults& faults = {});
  ~ProbeSim();
  ProbeSim(const ProbeSim&) = delete;
  ProbeSim& operator=(const ProbeSim&) = delete;

  bool Ok() const { return line_->Ok(); }
  void SetFaults(const ProbeFaults& faults);
  // Bytes the far side has sent to the probe.
  uint64_t Received();

 private:
  void Run();

  std::unique_ptr<SimLine> line_;
  std::mutex mutex_;
  ProbeModel model_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
