// tempchecksim: a simulated multi-sensor calibration reference on a pseudo-terminal or a COM port.

#include <cstdio>
#include <set>
#include <string>

#include "sim/tempcheck/tempcheck_sim.h"
#include "sim/transmitter/sim_program.h"

namespace {

constexpr const char* kUsage =
    "Usage: tempchecksim [--link PATH | --com N] [OPTIONS]\n"
    "A simulated multi-sensor calibration reference (Tempcheck): answers query lines of \"?Key\"\n"
    "items (\"?Tmoyen, ?Hmoyen, ?HomogT, ?HomogH, ?TRosee\", \"?T1, ... ?T9\", \"?T10, ... ?T15\")\n"
    "ending in LF with \"Key=value\" items and CR LF; fifteen temperatures and a humidity drift\n"
    "over time, the mean, homogeneity figures and dew point follow them.\n"
    "\n"
    "  --link PATH        a new pseudo-terminal whose port side is reached at PATH; point a\n"
    "                     COM port at it with QR_COM<n>=PATH (the default is ./tempchecksim.tty)\n"
    "  --com N            answer on COM port N instead (through the port map)\n"
    "  --settings TEXT    line settings of the reference (default 9600,N,8,1)\n"
    "  --temperature X    centre of the temperature drift, 'C (default 23)\n"
    "  --humidity X       centre of the humidity drift, %RH (default 45)\n"
    "  --sensors N        sensors fitted, 0 to 15 (default 15); the others read 0.00\n"
    "  --delay MS         answer delay (default 20)\n"
    "  --seed N           phase of the drift (default 1)\n"
    "  --fault NAME       silent, garbage, split or no-line-end (may be given several times)\n"
    "  --missing KEY      leave KEY out of the answers (T1, Tmoyen ...; may be repeated)\n"
    "  --fixed KEY=TEXT   answer KEY with TEXT as it stands (--fixed T1=0.0; may be repeated)\n"
    "  --seconds N        end after N seconds (default: until interrupted)\n"
    "  --verbose          print each query received\n"
    "  --help             this text\n";

const std::set<std::string> kValueOptions = {"--link",     "--com",     "--settings", "--temperature",
                                             "--humidity", "--sensors", "--delay",    "--seed",
                                             "--fault",    "--missing", "--fixed",    "--seconds"};

struct Args {
  std::string link = "tempchecksim.tty";
  int com = 0;
  std::string settings = "9600,N,8,1";
  sim::TempcheckOptions options;
  sim::TempcheckFaults faults;
  double seconds = 0;
  bool verbose = false;
};

bool ApplyFault(const std::string& name, sim::TempcheckFaults* f) {
  if (name == "silent")
    f->silent = true;
  else if (name == "garbage")
    f->garbage = true;
  else if (name == "split")
    f->splitParts = 3, f->splitGapMs = 40;
  else if (name == "no-line-end")
    f->noLineEnd = true;
  else
    return false;
  return true;
}

int Bad(const char* what, const std::string& opt, const char* v) {
  std::fprintf(stderr, "tempchecksim: %s %s '%s'\n%s", opt.c_str(), what, v, kUsage);
  return 2;
}

// 0 when taken, otherwise the exit code.
int Option(const std::string& opt, const char* v, Args* a) {
  std::string text = v;
  double n = 0;
  bool numeric = sim::ToNumber(v, &n);
  if (opt == "--link")
    a->link = text;
  else if (opt == "--settings")
    a->settings = text;
  else if (opt == "--fault") {
    if (!ApplyFault(text, &a->faults)) return Bad("does not know", opt, v);
  } else if (opt == "--missing")
    a->faults.missingKeys.insert(text);
  else if (opt == "--fixed") {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return Bad("wants KEY=TEXT, not", opt, v);
    a->faults.fixed[text.substr(0, eq)] = text.substr(eq + 1);
  } else if (!numeric)
    return Bad("wants a number, not", opt, v);
  else if (opt == "--temperature")
    a->options.temperature = static_cast<float>(n);
  else if (opt == "--humidity")
    a->options.humidity = static_cast<float>(n);
  else if (n < 0)
    return Bad("wants a number of 0 or more, not", opt, v);
  else if (opt == "--com" && n < 1)
    return Bad("wants a port from 1 on, not", opt, v);
  else if (opt == "--com")
    a->com = static_cast<int>(n);
  else if (opt == "--sensors" && n > 15)
    return Bad("wants 0 to 15, not", opt, v);
  else if (opt == "--sensors")
    a->options.sensors = static_cast<int>(n);
  else if (opt == "--delay")
    a->options.answerDelayMs = static_cast<uint32_t>(n);
  else if (opt == "--seed")
    a->options.seed = static_cast<uint32_t>(n);
  else
    a->seconds = n;
  return 0;
}

// 0 to go on, -1 after --help, otherwise the exit code.
int Parse(int argc, char** argv, Args* a) {
  auto kind = [a](const std::string& opt) {
    if (opt == "--verbose") return a->verbose = true, sim::OptionKind::Flag;
    return kValueOptions.count(opt) ? sim::OptionKind::Value : sim::OptionKind::Unknown;
  };
  return sim::ParseCommandLine(argc, argv, "tempchecksim", kUsage, kind,
                               [a](const std::string& opt, const char* v) { return Option(opt, v, a); });
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int r = Parse(argc, argv, &a)) return r < 0 ? 0 : r;
  plat::StopRequests stop;  // before the line's thread starts

  std::string where = sim::LineName(a.com, a.link);
  auto line = sim::OpenLine(a.com, a.link, a.settings);
  sim::TempcheckSim reference(std::move(line), a.options, a.faults);
  if (!sim::Ready("tempchecksim", reference.Ok(), where, "ready on " + where + " (" + a.settings + ")"))
    return 1;

  size_t shown = 0;
  sim::RunUntilStopped(stop, a.seconds, [&] {
    if (a.verbose) sim::ShowNew("tempchecksim", reference.Queries(), &shown);
  });
  return 0;
}
