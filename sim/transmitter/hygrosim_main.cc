// hygrosim: a simulated humidity and temperature transmitter on a pseudo-terminal or a COM port.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "sim/transmitter/sim_program.h"
#include "sim/transmitter/transmitter_sim.h"

namespace {

constexpr const char* kUsage =
    "Usage: hygrosim [--link PATH | --com N] [OPTIONS]\n"
    "A simulated humidity and temperature transmitter: answers S, SERI, UNIT M, SMODE STOP,\n"
    "ECHO OFF and SEND (\"RH= 45.3 %RH T= 22.1 'C\" and CR) with values that drift over time.\n"
    "With --reference it is the reference transmitter of a calibration bench (Hygrocal), whose\n"
    "SEND answers \"RH 45.3 TP 22.1\" and CR LF.\n"
    "\n"
    "  --link PATH        a new pseudo-terminal whose port side is reached at PATH; point a\n"
    "                     COM port at it with QR_COM<n>=PATH (the default is ./hygrosim.tty)\n"
    "  --com N            answer on COM port N instead (through the port map)\n"
    "  --settings TEXT    line settings of the transmitter (default 48,E,7,1)\n"
    "  --humidity X       centre of the humidity drift, %RH (default 45)\n"
    "  --temperature X    centre of the temperature drift, 'C (default 22)\n"
    "  --delay MS         answer delay (default 15)\n"
    "  --seed N           phase of the drift (default 1)\n"
    "  --echo             echo the command lines\n"
    "  --reference        answer SEND as the calibration reference does\n"
    "  --fault NAME       silent, garbage, split, late, no-temperature, out-of-range, no-stop,\n"
    "                     overlong or mute-send (SEND alone unanswered); may be given several times\n"
    "  --seconds N        end after N seconds (default: until interrupted)\n"
    "  --verbose          print each command received\n"
    "  --help             this text\n";

bool ApplyFault(const std::string& name, sim::TransmitterFaults* f) {
  if (name == "silent")
    f->silent = true;
  else if (name == "garbage")
    f->garbage = true;
  else if (name == "split")
    f->splitParts = 3, f->splitGapMs = 40;
  else if (name == "late")
    f->lateMs = 1500;
  else if (name == "no-temperature")
    f->missingTemperature = true;
  else if (name == "out-of-range")
    f->humidity = 101.2f;
  else if (name == "no-stop")
    f->noStop = true;
  else if (name == "overlong")
    f->overlong = 300;
  else if (name == "mute-send")
    f->muteMeasurements = true;
  else
    return false;
  return true;
}

struct Args {
  std::string link = "hygrosim.tty";
  int com = 0;
  std::string settings = "48,E,7,1";
  sim::TransmitterOptions options;
  sim::TransmitterFaults faults;
  double seconds = 0;
  bool verbose = false;
};

sim::OptionKind Flag(const std::string& opt, Args* a) {
  if (opt == "--echo")
    a->options.echo = true;
  else if (opt == "--reference")
    a->options.referenceForm = true;
  else if (opt == "--verbose")
    a->verbose = true;
  else
    return sim::OptionKind::Value;
  return sim::OptionKind::Flag;
}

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
    return std::fprintf(stderr, "hygrosim: unknown fault '%s'\n", v), 2;
  else if (!numeric)
    return std::fprintf(stderr, "hygrosim: %s wants a number, not '%s'\n", opt.c_str(), v), 2;
  // The drift centres may be below zero (a freezer chamber); counts and times may not.
  else if (opt == "--humidity")
    a->options.humidity = static_cast<float>(n);
  else if (opt == "--temperature")
    a->options.temperature = static_cast<float>(n);
  else if (n < 0)
    return std::fprintf(stderr, "hygrosim: %s wants a number of 0 or more, not '%s'\n", opt.c_str(), v), 2;
  else if (opt == "--com" && n < 1)
    return std::fprintf(stderr, "hygrosim: no COM port %s\n", v), 2;
  else if (opt == "--com")
    a->com = static_cast<int>(n);
  else if (opt == "--delay")
    a->options.answerDelayMs = static_cast<uint32_t>(n);
  else if (opt == "--seed")
    a->options.seed = static_cast<uint32_t>(n);
  else if (opt == "--seconds")
    a->seconds = n;
  else
    return std::fprintf(stderr, "hygrosim: unknown option '%s'\n%s", opt.c_str(), kUsage), 2;
  return 0;
}

// 0 to go on, -1 after --help, otherwise the exit code.
int Parse(int argc, char** argv, Args* a) {
  return sim::ParseCommandLine(
      argc, argv, "hygrosim", kUsage, [a](const std::string& opt) { return Flag(opt, a); },
      [a](const std::string& opt, const char* v) { return Option(opt, v, a); });
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int r = Parse(argc, argv, &a)) return r < 0 ? 0 : r;
  plat::StopRequests stop;  // before the line's thread starts

  std::string where = sim::LineName(a.com, a.link);
  sim::TransmitterSim transmitter(sim::OpenLine(a.com, a.link, a.settings), a.options);
  transmitter.SetFaults(a.faults);
  if (!sim::Ready("hygrosim", transmitter.Ok(), where, "ready on " + where + " (" + a.settings + ")"))
    return 1;

  size_t shown = 0;
  sim::RunUntilStopped(stop, a.seconds, [&] {
    if (a.verbose) sim::ShowNew("hygrosim", transmitter.Commands(), &shown);
  });
  return 0;
}
