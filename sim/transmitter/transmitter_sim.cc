#include "sim/transmitter/transmitter_sim.h"

#include <algorithm>
#include <chrono>

#include "platform/codepage.h"

namespace sim {

uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TransmitterSim::TransmitterSim(std::unique_ptr<SimLine> line, TransmitterOptions options)
    : line_(std::move(line)), model_(std::move(options), SteadyMs()) {
  thread_ = std::thread([this] { Run(); });
}

TransmitterSim::~TransmitterSim() {
  stop_ = true;
  thread_.join();
}

void TransmitterSim::Run() { ServeLine(*line_, model_, mutex_, stop_); }

void TransmitterSim::SetFaults(const TransmitterFaults& faults) {
  std::lock_guard lock(mutex_);
  model_.SetFaults(faults);
}

std::vector<std::string> TransmitterSim::Commands() {
  std::lock_guard lock(mutex_);
  return model_.Commands();
}

int TransmitterSim::Count(std::string_view command) { return static_cast<int>(Times(command).size()); }

std::vector<uint64_t> TransmitterSim::Times(std::string_view command) {
  std::lock_guard lock(mutex_);
  const auto& all = model_.Commands();
  std::vector<uint64_t> times;
  for (size_t i = 0; i < all.size(); ++i)
    if (plat::Cp1252EqualNoCase(all[i], command)) times.push_back(model_.CommandTimes()[i]);
  return times;
}

}  // namespace sim
