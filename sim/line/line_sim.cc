#include "sim/line/line_sim.h"

#include <algorithm>
#include <chrono>

namespace sim {
namespace {

constexpr uint32_t kStepMs = 1;

uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

LineSim::LineSim(std::unique_ptr<LineEnd> end, LineSimOptions options)
    : end_(std::move(end)), options_(std::move(options)), model_(options_.table, options_.endOfLine) {
  nextStreamMs_ = NowMs() + options_.streamEveryMs;
  if (end_->Ok()) thread_ = std::thread([this] { Run(); });
}

LineSim::~LineSim() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void LineSim::Run() {
  while (!stop_) {
    std::string in = end_->Read(kStepMs);
    uint64_t now = NowMs();
    std::lock_guard lock(mutex_);
    if (dropWanted_) {
      end_->Drop();
      dropWanted_ = false;
      out_.clear();
    }
    received_ += in;
    for (const std::string& request : model_.Receive(in)) {
      requests_.push_back(request);
      Schedule(model_.Answer(request, faults_), now + options_.delayMs);
    }
    if (options_.streamEveryMs && now >= nextStreamMs_) {
      nextStreamMs_ = now + options_.streamEveryMs;
      if (!faults_.silent) out_.push_back({now, options_.stream + options_.endOfLine, false});
    }
    WriteDue(now);
  }
}

void LineSim::Schedule(const std::string& bytes, uint64_t due) {
  if (bytes.empty()) return;
  size_t parts = static_cast<size_t>(std::clamp(faults_.splitParts, 1, static_cast<int>(bytes.size())));
  size_t size = (bytes.size() + parts - 1) / parts;
  for (size_t i = 0; i * size < bytes.size(); ++i)
    out_.push_back({due + i * faults_.splitGapMs, bytes.substr(i * size, size), (i + 1) * size >= bytes.size()});
}

void LineSim::WriteDue(uint64_t now) {
  while (!out_.empty() && out_.front().dueMs <= now) {
    end_->Write(out_.front().bytes);
    bool answer = out_.front().answer;
    out_.pop_front();
    if (answer && options_.closeAfter > 0 && ++answers_ % options_.closeAfter == 0) end_->Drop();
  }
}

void LineSim::SetFaults(const LineFaults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
}

void LineSim::SetReply(const std::string& request, const std::string& reply) {
  std::lock_guard lock(mutex_);
  model_.SetReply(request, reply);
}

void LineSim::Send(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  out_.push_back({0, std::string(bytes), false});
}

void LineSim::Drop() {
  std::lock_guard lock(mutex_);
  dropWanted_ = true;
}

std::vector<std::string> LineSim::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

int LineSim::Count(const std::string& request) {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(requests_.begin(), requests_.end(), request));
}

std::string LineSim::Received() {
  std::lock_guard lock(mutex_);
  return received_;
}

}  // namespace sim
