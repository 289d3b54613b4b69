#include "sim/emulclient/client_session.h"

#include <chrono>

namespace emulclient {

Session::Session(std::unique_ptr<sim::SimLine> line, std::function<void(const Frame&)> onFrame)
    : line_(std::move(line)), onFrame_(std::move(onFrame)) {
  if (line_->Ok()) reader_ = std::thread([this] { Run(); });
}

Session::~Session() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

bool Session::Send(std::string_view bytes) { return line_->Write(bytes); }

void Session::Run() {
  uint64_t quietSince = sim::SteadyMs();
  while (!stop_) {
    std::string bytes = line_->Read(2);
    if (!bytes.empty()) {
      quietSince = sim::SteadyMs();
      for (const Frame& f : decoder_.Feed(bytes)) Deliver(f);
      continue;
    }
    Frame rest;
    if (decoder_.Pending() && sim::SteadyMs() - quietSince >= kQuietMs && decoder_.Flush(&rest))
      Deliver(rest);
  }
}

void Session::Deliver(const Frame& frame) {
  onFrame_(frame);
  std::lock_guard hold(mutex_);
  ++(frame.kind == Frame::StartMark ? startMarks_ : answers_);
  changed_.notify_all();
}

uint64_t Session::Answers() {
  std::lock_guard hold(mutex_);
  return answers_;
}

uint64_t Session::StartMarks() {
  std::lock_guard hold(mutex_);
  return startMarks_;
}

bool Session::WaitFor(const std::function<bool()>& done, uint32_t timeoutMs) {
  std::unique_lock hold(mutex_);
  return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), done);
}

bool Session::WaitAnswers(uint64_t seen, uint32_t timeoutMs) {
  return WaitFor([&] { return answers_ > seen; }, timeoutMs);
}

bool Session::WaitStartMarks(uint64_t seen, uint32_t timeoutMs) {
  return WaitFor([&] { return startMarks_ > seen; }, timeoutMs);
}

}  // namespace emulclient
