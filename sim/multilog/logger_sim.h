// A simulated eight-channel logger on a serial line, answering in a thread of its own: on a
// pseudo-terminal (tests, a user at a terminal: map a COM port to its link with QR_COM<n>) or on
// a real COM port.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/multilog/logger_model.h"
#include "sim/transmitter/transmitter_sim.h"

namespace sim {

class LoggerSim {
 public:
  // Faults are given here when they must hold from the first byte on.
  LoggerSim(std::unique_ptr<SimLine> line, LoggerOptions options = {}, const LoggerFaults& faults = {});
  ~LoggerSim();
  LoggerSim(const LoggerSim&) = delete;
  LoggerSim& operator=(const LoggerSim&) = delete;

  bool Ok() const { return line_->Ok(); }

  void SetFaults(const LoggerFaults& faults);
  // Command lines received so far (blanks kept), and how many equal `command` exactly.
  std::vector<std::string> Commands();
  int Count(std::string_view command);
  uint64_t LostBytes();

 private:
  void Run();

  std::unique_ptr<SimLine> line_;
  std::mutex mutex_;
  LoggerModel model_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
