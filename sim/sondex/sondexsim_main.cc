// sondexsim: a simulated streaming temperature probe on a pseudo-terminal or a COM port.

#include <cstdio>
#include <string>

#include "sim/sondex/probe_sim.h"
#include "sim/transmitter/sim_program.h"

namespace {

constexpr const char* kUsage =
    "Usage: sondexsim [--link PATH | --com N] [OPTIONS]\n"
    "A simulated temperature probe that sends its reading all the time, \"+023,45 \" (a sign,\n"
    "three digits, a decimal comma, two digits and a blank) every period, with a temperature\n"
    "that drifts over time. It reads nothing.\n"
    "\n"
    "  --link PATH        a new pseudo-terminal whose port side is reached at PATH; point a\n"
    "                     COM port at it with QR_COM<n>=PATH (the default is ./sondexsim.tty)\n"
    "  --com N            send on COM port N instead (through the port map)\n"
    "  --settings TEXT    line settings of the probe (default 19,N,8,1)\n"
    "  --temperature X    centre of the drift, 'C (default 22)\n"
    "  --value X          always this temperature (e.g. 0 or -5.2)\n"
    "  --period MS        one reading every MS milliseconds (default 250)\n"
    "  --seed N           phase of the drift (default 1)\n"
    "  --fault NAME       silent, garbage (noise between the readings), two-digits (\"+23,45 \")\n"
    "                     or split (each reading in two pieces) (may be given several times)\n"
    "  --seconds N        end after N seconds (default: until interrupted)\n"
    "  --help             this text\n";

bool ApplyFault(const std::string& name, sim::ProbeFaults* f, uint32_t periodMs) {
  if (name == "silent")
    f->silent = true;
  else if (name == "garbage")
    f->garbage = true;
  else if (name == "two-digits")
    f->twoDigits = true;
  else if (name == "split")
    f->splitAt = 6, f->splitGapMs = periodMs / 2;
  else
    return false;
  return true;
}

struct Args {
  std::string link = "sondexsim.tty";
  int com = 0;
  std::string settings = "19,N,8,1";
  sim::ProbeOptions options;
  sim::ProbeFaults faults;
  std::string faultNames;  // applied once the period is known
  double seconds = 0;
};

// 0 when taken, otherwise the exit code.
int Option(const std::string& opt, const char* v, Args* a) {
  double n = 0;
  bool numeric = sim::ToNumber(v, &n);
  if (opt == "--link")
    a->link = v;
  else if (opt == "--settings")
    a->settings = v;
  else if (opt == "--fault")
    a->faultNames += std::string(v) + "\n";
  else if (!numeric)
    return std::fprintf(stderr, "sondexsim: %s wants a number, not '%s'\n", opt.c_str(), v), 2;
  // Temperatures may be below zero; counts and times may not.
  else if (opt == "--temperature")
    a->options.temperature = static_cast<float>(n);
  else if (opt == "--value")
    a->faults.temperature = static_cast<float>(n);
  else if (n < 0)
    return std::fprintf(stderr, "sondexsim: %s wants a number of 0 or more, not '%s'\n", opt.c_str(), v), 2;
  else if (opt == "--com" && n < 1)
    return std::fprintf(stderr, "sondexsim: no COM port %s\n", v), 2;
  else if (opt == "--com")
    a->com = static_cast<int>(n);
  else if (opt == "--period" && n < 1)
    return std::fprintf(stderr, "sondexsim: --period wants 1 ms or more\n"), 2;
  else if (opt == "--period")
    a->options.periodMs = static_cast<uint32_t>(n);
  else if (opt == "--seed")
    a->options.seed = static_cast<uint32_t>(n);
  else if (opt == "--seconds")
    a->seconds = n;
  else
    return std::fprintf(stderr, "sondexsim: unknown option '%s'\n%s", opt.c_str(), kUsage), 2;
  return 0;
}

// 0 to go on, -1 to end with 0 (help shown), otherwise the exit code.
int Parse(int argc, char** argv, Args* a) {
  if (int r = sim::ParseCommandLine(
          argc, argv, "sondexsim", kUsage, [](const std::string&) { return sim::OptionKind::Value; },
          [a](const std::string& opt, const char* v) { return Option(opt, v, a); }))
    return r;
  for (size_t at = 0, nl; (nl = a->faultNames.find('\n', at)) != std::string::npos; at = nl + 1) {
    std::string name = a->faultNames.substr(at, nl - at);
    if (!ApplyFault(name, &a->faults, a->options.periodMs))
      return std::fprintf(stderr, "sondexsim: unknown fault '%s'\n", name.c_str()), 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int r = Parse(argc, argv, &a)) return r < 0 ? 0 : r;
  plat::StopRequests stop;  // before the line's thread starts

  std::string where = sim::LineName(a.com, a.link);
  auto line = sim::OpenLine(a.com, a.link, a.settings);
  sim::ProbeSim probe(std::move(line), a.options, a.faults);
  if (!sim::Ready("sondexsim", probe.Ok(), where, "ready on " + where + " (" + a.settings + ")")) return 1;

  sim::RunUntilStopped(stop, a.seconds);
  return 0;
}
