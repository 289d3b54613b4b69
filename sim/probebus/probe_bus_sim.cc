#include "sim/probebus/probe_bus_sim.h"

namespace sim {

ProbeBusSim::ProbeBusSim(std::unique_ptr<SimLine> line, std::vector<BusProbe> probes, uint32_t answerDelayMs,
                         uint32_t seed)
    : line_(std::move(line)), model_(answerDelayMs, SteadyMs(), seed) {
  for (const auto& p : probes) model_.SetProbe(p);
  thread_ = std::thread([this] { Run(); });
}

ProbeBusSim::~ProbeBusSim() {
  stop_ = true;
  thread_.join();
}

// The tests change probes while the line is read.
void ProbeBusSim::Run() { ServeLine(*line_, model_, mutex_, stop_, true); }

void ProbeBusSim::Change(int address, const std::function<void(BusProbe&)>& change) {
  std::lock_guard lock(mutex_);
  if (BusProbe* p = model_.Probe(address)) change(*p);
}

std::vector<uint64_t> ProbeBusSim::RequestTimes(int address) {
  std::lock_guard lock(mutex_);
  std::vector<uint64_t> times;
  for (const auto& r : model_.Requests())
    if (r.address == address) times.push_back(r.at);
  return times;
}

size_t ProbeBusSim::RequestCount() {
  std::lock_guard lock(mutex_);
  return model_.Requests().size();
}

}  // namespace sim
