// probebussim: a simulated RS-485 bus of up to 32 humidity and temperature probes on one
// pseudo-terminal or COM port.

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "sim/probebus/probe_bus_sim.h"
#include "sim/transmitter/sim_program.h"

namespace {

constexpr const char* kUsage =
    "Usage: probebussim [--link PATH | --com N] [OPTIONS]\n"
    "A simulated RS-485 bus of humidity and temperature probes: each probe answers \"SEND nn\"\n"
    "(CR LF) sent to its address with its measurement (\"RH= 45.3 %RH T= 22.1 'C\" or\n"
    "\"H= 45.3 T= 22.1\", then CR LF); the values drift slowly around their centres.\n"
    "\n"
    "  --link PATH        a new pseudo-terminal whose port side is reached at PATH; point a\n"
    "                     COM port at it with QR_COM<n>=PATH (the default is ./probebus.tty)\n"
    "  --com N            answer on COM port N instead (through the port map)\n"
    "  --settings TEXT    line settings of the bus (default 19200,N,8,1)\n"
    "  --probes LIST      the addresses on the bus: 0-31, 0,5,7 or both (default 0); at most 32\n"
    "  --format KIND      rh (\"RH= ... %RH T= ... 'C\", the default) or h (\"H= ... T= ...\")\n"
    "  --short A          probe A answers in the h format (may be given several times)\n"
    "  --humidity X       centre of the humidity drift, %RH (default 45; probe A adds A/2)\n"
    "  --temperature X    centre of the temperature drift, 'C (default 22; probe A adds A/10)\n"
    "  --delay MS         answer delay (default 10)\n"
    "  --silent A         probe A never answers (may be given several times)\n"
    "  --garbled A        probe A answers a line of noise\n"
    "  --slow A:MS        probe A answers MS ms later than the others\n"
    "  --seed N           noise seed (default 1)\n"
    "  --seconds N        end after N seconds (default: until interrupted)\n"
    "  --verbose          print each request received\n"
    "  --help             this text\n";

struct Args {
  std::string link = "probebus.tty";
  int com = 0;
  std::string settings = "19200,N,8,1";
  std::set<int> addresses{0};
  sim::AnswerFormat format = sim::AnswerFormat::Percent;
  std::set<int> shortFormat;
  double humidity = 45, temperature = 22;
  uint32_t delay = 10;
  uint32_t seed = 1;
  std::map<int, sim::ProbeFaults> faults;
  double seconds = 0;
  bool verbose = false;
};

int Fail(const std::string& what) {
  std::fprintf(stderr, "probebussim: %s\n", what.c_str());
  return 2;
}

bool ToAddress(const std::string& text, int* out) {
  double n = 0;
  if (!sim::ToNumber(text, &n) || n < 0 || n > 99 || n != static_cast<int>(n)) return false;
  *out = static_cast<int>(n);
  return true;
}

// "0-31", "0,5,7", "0-3,9".
bool ParseAddresses(const std::string& list, std::set<int>* out) {
  out->clear();
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string part = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t dash = part.find('-');
    int first = 0, last = 0;
    if (dash == std::string::npos
            ? !ToAddress(part, &first)
            : !ToAddress(part.substr(0, dash), &first) || !ToAddress(part.substr(dash + 1), &last))
      return false;
    if (dash == std::string::npos) last = first;
    for (int a = first; a <= last; ++a) out->insert(a);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !out->empty() && out->size() <= 32;
}

// 0 when taken, otherwise the exit code.
int Option(const std::string& opt, const std::string& v, Args* a) {
  double n = 0;
  int address = 0;
  if (opt == "--link")
    a->link = v;
  else if (opt == "--settings")
    a->settings = v;
  else if (opt == "--probes") {
    if (!ParseAddresses(v, &a->addresses))
      return Fail("--probes wants up to 32 addresses 0-99 (0-31, 0,5,7), not '" + v + "'");
  } else if (opt == "--format") {
    if (v != "rh" && v != "h") return Fail("--format is rh or h, not '" + v + "'");
    a->format = v == "h" ? sim::AnswerFormat::Short : sim::AnswerFormat::Percent;
  } else if (opt == "--short" || opt == "--silent" || opt == "--garbled") {
    if (!ToAddress(v, &address)) return Fail(opt + " wants an address 0-99, not '" + v + "'");
    if (opt == "--short")
      a->shortFormat.insert(address);
    else if (opt == "--silent")
      a->faults[address].silent = true;
    else
      a->faults[address].garbled = true;
  } else if (opt == "--slow") {
    size_t colon = v.find(':');
    if (colon == std::string::npos || !ToAddress(v.substr(0, colon), &address) ||
        !sim::ToNumber(v.substr(colon + 1), &n) || n < 0)
      return Fail("--slow wants ADDRESS:MS, not '" + v + "'");
    a->faults[address].slowMs = static_cast<uint32_t>(n);
  } else if (!sim::ToNumber(v, &n))
    return Fail(opt + " wants a number, not '" + v + "'");
  else if (opt == "--humidity")
    a->humidity = n;
  else if (opt == "--temperature")
    a->temperature = n;
  else if (n < 0)
    return Fail(opt + " wants a number of 0 or more, not '" + v + "'");
  else if (opt == "--com" && n < 1)
    return Fail("no COM port " + v);
  else if (opt == "--com")
    a->com = static_cast<int>(n);
  else if (opt == "--delay")
    a->delay = static_cast<uint32_t>(n);
  else if (opt == "--seed")
    a->seed = static_cast<uint32_t>(n);
  else if (opt == "--seconds")
    a->seconds = n;
  else
    return Fail("unknown option '" + opt + "'\n" + kUsage);
  return 0;
}

// 0 to go on, -1 when --help was answered, otherwise the exit code.
int Parse(int argc, char** argv, Args* a) {
  auto flag = [a](const std::string& opt) {
    if (opt != "--verbose") return sim::OptionKind::Value;
    a->verbose = true;
    return sim::OptionKind::Flag;
  };
  return sim::ParseCommandLine(argc, argv, "probebussim", kUsage, flag,
                               [a](const std::string& opt, const char* v) { return Option(opt, v, a); });
}

std::vector<sim::BusProbe> Probes(const Args& a) {
  std::vector<sim::BusProbe> probes;
  for (int address : a.addresses) {
    sim::BusProbe p;
    p.address = address;
    p.format = a.shortFormat.count(address) ? sim::AnswerFormat::Short : a.format;
    p.humidity = static_cast<float>(a.humidity + address / 2.0);
    p.temperature = static_cast<float>(a.temperature + address / 10.0);
    if (auto f = a.faults.find(address); f != a.faults.end()) p.faults = f->second;
    probes.push_back(p);
  }
  return probes;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int r = Parse(argc, argv, &a)) return r < 0 ? 0 : r;
  plat::StopRequests stop;  // before the bus's thread starts

  std::string where = sim::LineName(a.com, a.link);
  auto line = sim::OpenLine(a.com, a.link, a.settings);
  sim::ProbeBusSim bus(std::move(line), Probes(a), a.delay, a.seed);
  std::string ready =
      std::to_string(a.addresses.size()) + " probes ready on " + where + " (" + a.settings + ")";
  if (!sim::Ready("probebussim", bus.Ok(), where, ready)) return 1;

  std::map<int, size_t> shown;
  sim::RunUntilStopped(stop, a.seconds, [&] {
    if (!a.verbose) return;
    for (int address : a.addresses) {
      size_t n = bus.RequestTimes(address).size();
      for (; shown[address] < n; ++shown[address]) std::printf("probebussim: < SEND %02d\n", address);
    }
    std::fflush(stdout);
  });
  return 0;
}
