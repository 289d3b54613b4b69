#include "sim/multilog/logger_sim.h"

#include <algorithm>

namespace sim {

LoggerSim::LoggerSim(std::unique_ptr<SimLine> line, LoggerOptions options, const LoggerFaults& faults)
    : line_(std::move(line)), model_(options, SteadyMs()) {
  model_.SetFaults(faults);
  thread_ = std::thread([this] { Run(); });
}

LoggerSim::~LoggerSim() {
  stop_ = true;
  thread_.join();
}

void LoggerSim::Run() { ServeLine(*line_, model_, mutex_, stop_); }

void LoggerSim::SetFaults(const LoggerFaults& faults) {
  std::lock_guard lock(mutex_);
  model_.SetFaults(faults);
}

std::vector<std::string> LoggerSim::Commands() {
  std::lock_guard lock(mutex_);
  return model_.Commands();
}

int LoggerSim::Count(std::string_view command) {
  std::lock_guard lock(mutex_);
  const auto& all = model_.Commands();
  return static_cast<int>(std::count(all.begin(), all.end(), command));
}

uint64_t LoggerSim::LostBytes() {
  std::lock_guard lock(mutex_);
  return model_.LostBytes();
}

}  // namespace sim
