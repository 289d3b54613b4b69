#include "sim/transmitter/sim_program.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

bool ToNumber(const std::string& text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

std::unique_ptr<SimLine> OpenLine(int com, const std::string& link, const std::string& settings) {
  return com ? ComPortLine(com, settings) : PseudoTerminalLine(link, settings);
}

std::string LineName(int com, const std::string& link) { return com ? "COM" + std::to_string(com) : link; }

void RunUntilStopped(plat::StopRequests& stop, double seconds, const std::function<void()>& eachPass) {
  uint64_t end = seconds > 0 ? SteadyMs() + static_cast<uint64_t>(seconds * 1000) : 0;
  while (!stop.Wait(100) && !(end && SteadyMs() >= end)) {
    if (eachPass) eachPass();
  }
}

void ShowNew(const char* program, const std::vector<std::string>& lines, size_t* shown) {
  for (; *shown < lines.size(); ++*shown) std::printf("%s: < %s\n", program, lines[*shown].c_str());
  std::fflush(stdout);
}

}  // namespace sim
