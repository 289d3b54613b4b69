#include "sim/tempcheck/tempcheck_sim.h"

#include <algorithm>

namespace sim {

TempcheckSim::TempcheckSim(std::unique_ptr<SimLine> line, TempcheckOptions options,
                           const TempcheckFaults& faults)
    : line_(std::move(line)), model_(options, SteadyMs()) {
  model_.SetFaults(faults);
  thread_ = std::thread([this] { Run(); });
}

TempcheckSim::~TempcheckSim() {
  stop_ = true;
  thread_.join();
}

void TempcheckSim::Run() { ServeLine(*line_, model_, mutex_, stop_); }

void TempcheckSim::SetFaults(const TempcheckFaults& faults) {
  std::lock_guard lock(mutex_);
  model_.SetFaults(faults);
}

std::vector<std::string> TempcheckSim::Queries() {
  std::lock_guard lock(mutex_);
  return model_.Queries();
}

int TempcheckSim::Count(const std::string& query) {
  auto all = Queries();
  return static_cast<int>(std::count(all.begin(), all.end(), query));
}

}  // namespace sim
