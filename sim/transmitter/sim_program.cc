#include "sim/transmitter/sim_program.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

int ParseCommandLine(int argc, char** argv, const char* program, const char* usage,
                     const std::function<OptionKind(const std::string&)>& kind,
                     const std::function<int(const std::string&, const char*)>& value) {
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") return std::fputs(usage, stdout), -1;
    OptionKind k = kind(opt);
    if (k == OptionKind::Flag) continue;
    if (k == OptionKind::Unknown)
      return std::fprintf(stderr, "%s: unknown option '%s'\n%s", program, opt.c_str(), usage), 2;
    if (i + 1 >= argc)
      return std::fprintf(stderr, "%s: %s needs a value\n%s", program, opt.c_str(), usage), 2;
    if (int r = value(opt, argv[++i])) return r;
  }
  return 0;
}

bool ToNumber(const std::string& text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

std::unique_ptr<SimLine> OpenLine(int com, const std::string& link, const std::string& settings) {
  return com ? ComPortLine(com, settings) : PseudoTerminalLine(link, settings);
}

std::string LineName(int com, const std::string& link) { return com ? "COM" + std::to_string(com) : link; }

bool Ready(const char* program, bool ok, const std::string& where, const std::string& ready) {
  if (!ok) return std::fprintf(stderr, "%s: cannot open %s\n", program, where.c_str()), false;
  std::printf("%s: %s\n", program, ready.c_str());
  std::fflush(stdout);
  return true;
}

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
