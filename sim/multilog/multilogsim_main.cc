// multilogsim: a simulated eight-channel temperature logger on a pseudo-terminal or a COM port.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/multilog/logger_sim.h"
#include "sim/transmitter/sim_program.h"

namespace {

constexpr const char* kUsage =
    "Usage: multilogsim [--link PATH | --com N] [OPTIONS]\n"
    "A simulated eight-channel temperature logger: answers A?MOD (\"Multilog \" and CR) and the\n"
    "channel queries A?X to H?X (the temperature in tenths of a degree, \"235\" and CR) with\n"
    "values that drift over time.\n"
    "\n"
    "  --link PATH        a new pseudo-terminal whose port side is reached at PATH; point a\n"
    "                     COM port at it with QR_COM<n>=PATH (the default is ./multilogsim.tty)\n"
    "  --com N            answer on COM port N instead (through the port map)\n"
    "  --settings TEXT    line settings of the logger (default 48,N,8,1)\n"
    "  --temperature X    level of channel A, 'C; each next channel 0.5 above (default 22)\n"
    "  --channel L=N      channel L (A to H) always answers N tenths (e.g. B=-12)\n"
    "  --delay MS         answer delay (default 10)\n"
    "  --seed N           phase of the drift (default 1)\n"
    "  --fault NAME       silent, garbage, no-blank (model name without its blank), split or\n"
    "                     late (may be given several times)\n"
    "  --seconds N        end after N seconds (default: until interrupted)\n"
    "  --verbose          print each command received\n"
    "  --help             this text\n";

bool ApplyFault(const std::string& name, sim::LoggerFaults* f) {
  if (name == "silent")
    f->silent = true;
  else if (name == "garbage")
    f->garbage = true;
  else if (name == "no-blank")
    f->noBlank = true;
  else if (name == "split")
    f->splitParts = 2, f->splitGapMs = 30;
  else if (name == "late")
    f->lateMs = 1500;
  else
    return false;
  return true;
}

// "B=-12": channel B always answers -12.
bool ApplyChannel(const std::string& text, sim::LoggerFaults* f) {
  if (text.size() < 3 || text[1] != '=') return false;
  int channel = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
  char* end = nullptr;
  long tenths = std::strtol(text.c_str() + 2, &end, 10);
  if (channel < 0 || channel >= sim::kLoggerChannels || *end != '\0' || tenths < -99999 || tenths > 99999)
    return false;
  f->tenths[channel] = static_cast<int>(tenths);
  return true;
}

struct Args {
  std::string link = "multilogsim.tty";
  int com = 0;
  std::string settings = "48,N,8,1";
  sim::LoggerOptions options;
  sim::LoggerFaults faults;
  double seconds = 0;
  bool verbose = false;
};

// 0 when taken, otherwise the exit code.
int Option(const std::string& opt, const char* v, Args* a) {
  double n = 0;
  bool numeric = sim::ToNumber(v, &n);
  if (opt == "--link")
    a->link = v;
  else if (opt == "--settings")
    a->settings = v;
  else if (opt == "--fault" && ApplyFault(v, &a->faults))
    return 0;
  else if (opt == "--fault")
    return std::fprintf(stderr, "multilogsim: unknown fault '%s'\n", v), 2;
  else if (opt == "--channel" && ApplyChannel(v, &a->faults))
    return 0;
  else if (opt == "--channel")
    return std::fprintf(stderr, "multilogsim: --channel wants L=N (L A to H), not '%s'\n", v), 2;
  else if (!numeric)
    return std::fprintf(stderr, "multilogsim: %s wants a number, not '%s'\n", opt.c_str(), v), 2;
  // The level may be below zero (a freezer chamber); counts and times may not.
  else if (opt == "--temperature")
    a->options.temperature = static_cast<float>(n);
  else if (n < 0)
    return std::fprintf(stderr, "multilogsim: %s wants a number of 0 or more, not '%s'\n", opt.c_str(), v), 2;
  else if (opt == "--com" && n < 1)
    return std::fprintf(stderr, "multilogsim: no COM port %s\n", v), 2;
  else if (opt == "--com")
    a->com = static_cast<int>(n);
  else if (opt == "--delay")
    a->options.answerDelayMs = static_cast<uint32_t>(n);
  else if (opt == "--seed")
    a->options.seed = static_cast<uint32_t>(n);
  else if (opt == "--seconds")
    a->seconds = n;
  else
    return std::fprintf(stderr, "multilogsim: unknown option '%s'\n%s", opt.c_str(), kUsage), 2;
  return 0;
}

// 0 to go on, -1 to end with 0 (help shown), otherwise the exit code.
int Parse(int argc, char** argv, Args* a) {
  auto flag = [a](const std::string& opt) {
    if (opt != "--verbose") return sim::OptionKind::Value;
    a->verbose = true;
    return sim::OptionKind::Flag;
  };
  return sim::ParseCommandLine(argc, argv, "multilogsim", kUsage, flag,
                               [a](const std::string& opt, const char* v) { return Option(opt, v, a); });
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int r = Parse(argc, argv, &a)) return r < 0 ? 0 : r;
  plat::StopRequests stop;  // before the line's thread starts

  std::string where = sim::LineName(a.com, a.link);
  auto line = sim::OpenLine(a.com, a.link, a.settings);
  sim::LoggerSim logger(std::move(line), a.options, a.faults);
  if (!sim::Ready("multilogsim", logger.Ok(), where, "ready on " + where + " (" + a.settings + ")")) return 1;

  size_t shown = 0;
  sim::RunUntilStopped(stop, a.seconds, [&] {
    if (a.verbose) sim::ShowNew("multilogsim", logger.Commands(), &shown);
  });
  return 0;
}
