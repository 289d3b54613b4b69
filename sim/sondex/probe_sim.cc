#include "sim/sondex/probe_sim.h"

#include <algorithm>

namespace sim {

ProbeSim::ProbeSim(std::unique_ptr<SimLine> line, ProbeOptions options, const ProbeFaults& faults)
    : line_(std::move(line)), model_(options, SteadyMs()) {
  model_.SetFaults(faults);
  thread_ = std::thread([this] { Run(); });
}

ProbeSim::~ProbeSim() {
  stop_ = true;
  thread_.join();
}

void ProbeSim::Run() {
  constexpr uint64_t kStepMs = 5;
  while (!stop_) {
    uint64_t now = SteadyMs();
    std::unique_lock lock(mutex_);
    uint64_t due = model_.NextDue();
    uint64_t wait = std::clamp<uint64_t>(due > now ? due - now : 0, 1, kStepMs);
    std::string in = line_->Read(static_cast<uint32_t>(wait));
    if (!in.empty()) model_.Receive(in);
    std::string out = model_.Due(SteadyMs(), line_->Understood());
    if (!out.empty()) line_->Write(out);
  }
}

void ProbeSim::SetFaults(const ProbeFaults& faults) {
  std::lock_guard lock(mutex_);
  model_.SetFaults(faults);
}

uint64_t ProbeSim::Received() {
  std::lock_guard lock(mutex_);
  return model_.Received();
}

}  // namespace sim
