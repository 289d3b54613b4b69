// The logger's answer lines as they come off the line: decoded alone, and read by the dialogue
// one line per step, so that no line can give a value that is not a finite float.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "drivers/multilog/logger.h"

namespace {

class FuzzLine : public multilog::LoggerLine {
 public:
  explicit FuzzLine(const std::string& bytes) {
    size_t start = 0;
    for (size_t cr; (cr = bytes.find('\r', start)) != std::string::npos; start = cr + 1)
      lines_.push_back(bytes.substr(start, cr - start));
  }
  bool OpenPort(const std::string&) override { return open_ = true; }
  void ClosePort() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool WriteLine(std::string_view) override { return open_; }
  bool ReadLine(std::string* line, bool) override {
    if (lines_.empty()) return false;
    *line = lines_.front();
    lines_.pop_front();
    return true;
  }
  bool PortFailed() const override { return false; }

 private:
  std::deque<std::string> lines_;
  bool open_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  float v = 0;
  if (multilog::DecodeTenths(bytes, &v) && !std::isfinite(v)) std::abort();
  FuzzLine line(bytes);
  plat::ManualClock clock;
  multilog::Logger logger(line, clock);
  logger.TryPort("COM1:48,N,8,1", [] { return true; });
  logger.Start("COM1:48,N,8,1");
  for (int step = 0; step < 64; ++step) logger.OnSignal();
  for (int c = 0; c < multilog::kChannels; ++c)
    if (logger.Read(c, &v), !std::isfinite(v)) std::abort();
  return 0;
}
