#include "sim/tempcheck/tempcheck_sim.h"

#include <algorithm>

namespace sim {

TempcheckSim::TempcheckSim(std::unique_ptr<SimLine> line, TempcheckOptions options, const TempcheckFaults& faults)
    : line_(std::move(line)), model_(options, SteadyMs()) {
  model_.SetFaults(faults);
  thread_ = std::thread([this] { Run(); });
}

TempcheckSim::~TempcheckSim() {
  stop_ = true;
  thread_.join();
}

void TempcheckSim::Run() {
  constexpr uint64_t kStepMs = 5;
  while (!stop_) {
    uint64_t now = SteadyMs();
    uint64_t wait = kStepMs;
    std::unique_lock lock(mutex_);
    if (auto due = model_.NextDue()) wait = std::clamp<uint64_t>(*due > now ? *due - now : 0, 1, kStepMs);
    std::string in = line_->Read(static_cast<uint32_t>(wait));
    now = SteadyMs();
    if (!in.empty()) model_.Receive(in, now, line_->Understood());
    std::string out = model_.Due(now);
    if (!out.empty()) line_->Write(out);
  }
}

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
