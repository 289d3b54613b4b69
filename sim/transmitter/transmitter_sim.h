// A simulated transmitter on a serial line, answering in a thread of its own: on a pseudo-terminal
// (tests, the demo: map a COM port to its link with QR_COM<n>) or on a real COM port.
#pragma once
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/transmitter/transmitter_model.h"

namespace sim {

// The transmitter's end of the line.
class SimLine {
 public:
  virtual ~SimLine() = default;
  virtual bool Ok() const = 0;
  // The bytes that came within about waitMs (returns early when some came).
  virtual std::string Read(uint32_t waitMs) = 0;
  virtual bool Write(std::string_view bytes) = 0;
  // false when the far side has set the line otherwise than the transmitter (on a pseudo-
  // terminal: another speed).
  virtual bool Understood() = 0;
};

// A pseudo-terminal whose port side is reached at linkPath; settings ("48,E,7,1") are the line
// settings the transmitter understands.
std::unique_ptr<SimLine> PseudoTerminalLine(const std::string& linkPath, const std::string& settings);
// COM port n through the port map, configured with settings.
std::unique_ptr<SimLine> ComPortLine(int n, const std::string& settings);

class TransmitterSim {
 public:
  TransmitterSim(std::unique_ptr<SimLine> line, TransmitterOptions options = {});
  ~TransmitterSim();
  TransmitterSim(const TransmitterSim&) = delete;
  TransmitterSim& operator=(const TransmitterSim&) = delete;

  bool Ok() const { return line_->Ok(); }

  void SetFaults(const TransmitterFaults& faults);
  // Command lines received so far, and how many equal `command` (case ignored).
  std::vector<std::string> Commands();
  int Count(std::string_view command);
  // When each command equal to `command` (case ignored) came, in steady milliseconds.
  std::vector<uint64_t> Times(std::string_view command);

 private:
  void Run();

  std::unique_ptr<SimLine> line_;
  std::mutex mutex_;
  TransmitterModel model_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Milliseconds of the steady clock, the time base of the simulators.
uint64_t SteadyMs();

// The thread of a simulated instrument until stop: what the line brings goes to the model, and
// what the model has due goes out, each pass waiting at most until its next due answer (5 ms).
// The model (Receive, Due, NextDue) is used under mutex. The mutex is held while the line is read
// too, so that whoever asks the model (what came so far) first waits for the bytes already on the
// line to be taken; freeWhileReading lets a caller change the model without that wait.
template <typename Model>
void ServeLine(SimLine& line, Model& model, std::mutex& mutex, const std::atomic<bool>& stop,
               bool freeWhileReading = false) {
  constexpr uint64_t kStepMs = 5;
  while (!stop) {
    uint64_t now = SteadyMs();
    uint64_t wait = kStepMs;
    std::unique_lock lock(mutex);
    if (auto due = model.NextDue()) wait = std::clamp<uint64_t>(*due > now ? *due - now : 0, 1, kStepMs);
    if (freeWhileReading) lock.unlock();
    std::string in = line.Read(static_cast<uint32_t>(wait));
    if (freeWhileReading) lock.lock();
    now = SteadyMs();
    if (!in.empty()) model.Receive(in, now, line.Understood());
    std::string out = model.Due(now);
    if (!out.empty()) line.Write(out);
  }
}

}  // namespace sim
