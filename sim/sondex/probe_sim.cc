#include "sim/sondex/probe_sim.h"

#include <optional>
#include <string>
#include <string_view>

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

namespace {

// The probe as ServeLine serves a model: it streams whatever comes, and whether its readings
// arrive depends on how the far side has set the line, asked at each send.
class StreamOnLine {
 public:
  StreamOnLine(ProbeModel& model, SimLine& line) : model_(model), line_(line) {}
  std::optional<uint64_t> NextDue() const { return model_.NextDue(); }
  void Receive(std::string_view bytes, uint64_t, bool) { model_.Receive(bytes); }
  std::string Due(uint64_t nowMs) { return model_.Due(nowMs, line_.Understood()); }

 private:
  ProbeModel& model_;
  SimLine& line_;
};

}  // namespace

void ProbeSim::Run() {
  StreamOnLine probe(model_, *line_);
  ServeLine(*line_, probe, mutex_, stop_);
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
