// The logger dialogue apart from the port and the threads: finding the logger on a port, then one
// step per signal of the fast tick (event 100). Each step reads the answer to the query out and
// sends the next one, so a channel is refreshed every eighth step.
//
// Failure: the port layer gives up after five missing answers in a row (it resets the port and
// repeats the query in between); more than 600 missing answers since the last start fail the
// logger too, however they are spread. A failed logger reads nothing until a non-zero value of
// the run/stop variable re-opens its port and starts again at channel A.
//
// An answer line that does not start with a number leaves the channel's last value in error until
// the channel answers again (a garbled answer is no temperature, 0.0 would be a wrong one); the
// round goes on with the next channel.
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "drivercore/port_choice.h"
#include "drivers/multilog/answer_decode.h"
#include "platform/clock.h"

namespace multilog {

// Settings alone ("COMx:" and the parameter, or 48,N,8,1), COM1 to COM4, the port text in use
// shown in the module variable.
extern const drv::PortChoiceRule kLoggerPorts;

// The port as the dialogue uses it: the serial port operations with CR as line terminator.
class LoggerLine {
 public:
  virtual ~LoggerLine() = default;
  virtual bool OpenPort(const std::string& portText) = 0;
  virtual void ClosePort() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool WriteLine(std::string_view text) = 0;
  // With repeat, a missing line resets the port and repeats the last command; the fifth miss in
  // a row closes the port and sets PortFailed.
  virtual bool ReadLine(std::string* line, bool repeat) = 0;
  virtual bool PortFailed() const = 0;
};

class Logger {
 public:
  static constexpr int kMaxMisses = 600;
  static constexpr uint32_t kAnswerWaitMs = 100;

  Logger(LoggerLine& line, plat::Clock& clock) : line_(line), clock_(clock) {}

  // A scan step: opens the port and asks the model; the port is kept when the answer is
  // exactly the logger's and canRun() agrees, else closed again.
  drv::Probe TryPort(const std::string& portText, const std::function<bool()>& canRun);
  // Reading starts on the port found: values 0.0, the query of channel A out.
  void Start(std::string portText);
  void WaitForFirstAnswer() { clock_.SleepMs(kAnswerWaitMs); }

  // One signal of the fast tick.
  void OnSignal();
  // A change of the run/stop variable to value: a non-zero value restarts a failed logger.
  void OnRunChange(float value);
  void Close() { line_.ClosePort(); }

  // The ReadChannel answer: 1, or -1 while failed or while the channel's last answer was no
  // number; *value is the channel's last temperature either way. Safe from any thread.
  int32_t Read(int channel, float* value) const;
  bool Failed() const { return failed_; }

  int Channel() const { return channel_; }
  int Misses() const { return misses_; }
  const std::string& PortText() const { return portText_; }

 private:
  void Query(int channel);
  void UpdateFailed() { failed_ = line_.PortFailed() || tooManyMisses_; }

  LoggerLine& line_;
  plat::Clock& clock_;
  std::string portText_;
  // Read by the cycle thread without lock.
  std::array<std::atomic<float>, kChannels> values_{};
  std::array<std::atomic<bool>, kChannels> garbled_{};
  std::atomic<bool> failed_{false};
  bool tooManyMisses_ = false;
  int channel_ = 0;
  int misses_ = 0;
};

}  // namespace multilog
