// chambersim: a simulated chamber controller that keeps the chamber's variables of the instance
// moving (set point ramps, the temperature following it, humidity, run state, alarms).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chanmgr/chanmgr.h"
#include "platform/process.h"
#include "sim/site/chamber_model.h"

namespace {

constexpr const char* kUsage =
    "Usage: chambersim [--seed N] [--period MS] [--name TEXT] [--seconds N]\n"
    "A simulated chamber controller on the instance's variable manager (QR_INSTANCE): creates\n"
    "and moves Tcuve and ConsCuve (the set point ramps from level to level, the temperature\n"
    "follows it), HumCuve and ConsHum, Marche_Arret, Numeroseg, TpsTot_Ecoul\xC3\xA9, Nom_Essai,\n"
    "\"Programme en cours\" and Defaut (an alarm now and then, which stops the chamber for a\n"
    "while). The variables go when it ends.\n"
    "\n"
    "  --seed N       the run (the same seed gives the same run; default 1)\n"
    "  --period MS    time between two updates (default 500)\n"
    "  --name TEXT    the test's name in Nom_Essai (default \"Essai climatique\")\n"
    "  --seconds N    end after N seconds (default: until interrupted)\n"
    "  --help         this text\n"
    "Exit status: 0 done, 1 no variable manager, 2 bad usage.\n";

struct Args {
  uint32_t seed = 1;
  uint32_t periodMs = 500;
  double seconds = 0;
  std::string name = "Essai climatique";
};

// 0 to go on, -1 after --help, otherwise the exit code.
int Parse(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") return std::fputs(kUsage, stdout), -1;
    if (i + 1 >= argc) {
      return std::fprintf(stderr, "chambersim: %s needs a value\n%s", opt.c_str(), kUsage), 2;
    }
    const char* v = argv[++i];
    if (opt == "--name") { a->name = v; continue; }
    char* end = nullptr;
    double n = std::strtod(v, &end);
    if (end == v || *end != '\0' || n < 0 || n > 1e9) {
      std::fprintf(stderr, "chambersim: %s wants a number of 0 or more, not '%s'\n", opt.c_str(), v);
      return 2;
    }
    if (opt == "--seed") a->seed = static_cast<uint32_t>(n);
    else if (opt == "--period" && n < 10) return std::fputs("chambersim: --period: 10 or more\n", stderr), 2;
    else if (opt == "--period") a->periodMs = static_cast<uint32_t>(n);
    else if (opt == "--seconds") a->seconds = n;
    else return std::fprintf(stderr, "chambersim: unknown option '%s'\n%s", opt.c_str(), kUsage), 2;
  }
  return 0;
}

struct Variables {
  int tcuve, conscuve, humcuve, conshum, running, segment, elapsed, test, program, alarm;
};

int Make(const char* name, int type) {
  int i = CreateV(name, type, false);
  return i >= 0 ? i : OpenV(name);
}

bool MakeAll(Variables* v) {
  *v = {Make("Tcuve", kTypeNumeric), Make("ConsCuve", kTypeNumeric),
        Make("HumCuve", kTypeNumeric), Make("ConsHum", kTypeNumeric),
        Make("Marche_Arret", kTypeOnOff), Make("Numeroseg", kTypeNumeric),
        Make("TpsTot_Ecoul\xE9", kTypeNumeric), Make("Nom_Essai", kTypeText),
        Make("Programme en cours", kTypeText), Make("Defaut", kTypeText)};
  for (int i : {v->tcuve, v->conscuve, v->humcuve, v->conshum, v->running, v->segment, v->elapsed,
                v->test, v->program, v->alarm}) {
    if (i < 0) return false;
  }
  return true;
}

void Number(int index, double value) { DSetVF(index, static_cast<float>(value)); }

void Text(int index, const std::string& text) { SetV(index, text.c_str(), true, 0, 0); }

void Publish(const Variables& v, const sim::ChamberState& s) {
  Number(v.tcuve, s.temperature);
  Number(v.conscuve, s.setPoint);
  Number(v.humcuve, s.humidity);
  Number(v.conshum, s.humiditySet);
  Number(v.running, s.running ? 1 : 0);
  Number(v.segment, s.segment);
  Number(v.elapsed, s.elapsed);
  Text(v.alarm, s.alarm);
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int r = Parse(argc, argv, &a)) return r < 0 ? 0 : r;
  plat::StopRequests stop;
  Variables v;
  if (!MakeAll(&v)) {
    std::fprintf(stderr, "chambersim: no variable manager for instance (start chanmgrd first)\n");
    return 1;
  }
  Text(v.test, a.name);
  Text(v.program, "Cyclage " + std::to_string(a.seed));
  sim::ChamberModel chamber(a.seed);
  Publish(v, chamber.State());
  std::printf("chambersim: running (seed %u)\n", a.seed);
  std::fflush(stdout);
  double left = a.seconds > 0 ? a.seconds : -1;
  while (!stop.Wait(a.periodMs)) {
    chamber.Advance(a.periodMs / 1000.0);
    Publish(v, chamber.State());
    if (left > 0 && (left -= a.periodMs / 1000.0) <= 0) break;
  }
  return 0;
}
