// gpibsim: the controller in charge of a simulated GPIB bus, for the board that a program opens
// with QR_GPIB=sim:PATH. It serves the socket PATH and takes commands on standard input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "sim/gpibsim/bus_server.h"
#include "sim/gpibsim/controller_text.h"
#include "sim/gpibsim/sim_bus.h"

namespace {

constexpr const char* kUsage =
    "Usage: gpibsim PATH [--pad N] [--address N] [--timeout MS] [--eos N]\n"
    "The controller in charge of a simulated GPIB bus. It serves the Unix socket PATH (owner\n"
    "only) to the board of a program started with QR_GPIB=sim:PATH (board \"GPIB0\"), and reads\n"
    "one command a line on standard input; the answers go to standard output, one a line:\n"
    "  write TEXT   -> ok | timeout      send TEXT -> ok | timeout (no EOI)\n"
    "  read         -> read: TEXT [EOI] | timeout\n"
    "  address N | timeout MS | eos N|none -> ok;  status -> status: online pad=N ... | offline\n"
    "  help, quit (as does the end of the input)\n"
    "TEXT may hold C escapes (\\r \\n \\t \\\\ \\xNN); control bytes read are shown as escapes.\n"
    "\n"
    "  --pad N       the board's own primary address, what ibask reports at first (default 1)\n"
    "  --address N   the address the controller talks to (default: the board's own)\n"
    "  --timeout MS  the controller's time-out (default 3000)\n"
    "  --eos N       a byte (decimal) that also ends a read (default: none, EOI only)\n"
    "  --help        this text\n"
    "Exit codes: 0 after quit or the end of the input; 1 the socket cannot be served; 2 bad usage.\n";

struct Args {
  std::string path;
  gpibsim::BoardSettings board;
  int address = -1;
  int timeoutMs = 3000;
  int eos = -1;
};

bool Int(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

// 0 to go on, -1 after --help, otherwise the exit code.
int Parse(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") return std::fputs(kUsage, stdout), -1;
    if (!opt.starts_with("--")) {
      if (!a->path.empty()) return std::fprintf(stderr, "gpibsim: one PATH only\n%s", kUsage), 2;
      a->path = opt;
      continue;
    }
    if (i + 1 >= argc) return std::fprintf(stderr, "gpibsim: %s needs a value\n%s", opt.c_str(), kUsage), 2;
    const char* v = argv[++i];
    bool ok = opt == "--pad"       ? Int(v, 0, 30, &a->board.pad)
              : opt == "--address" ? Int(v, 0, 30, &a->address)
              : opt == "--timeout" ? Int(v, 1, 3600000, &a->timeoutMs)
              : opt == "--eos"     ? Int(v, 0, 255, &a->eos)
                                   : (std::fprintf(stderr, "gpibsim: unknown option '%s'\n%s", opt.c_str(), kUsage), false);
    if (!ok) return std::fprintf(stderr, "gpibsim: %s does not take '%s'\n", opt.c_str(), v), 2;
  }
  if (a->path.empty()) return std::fprintf(stderr, "gpibsim: no socket PATH\n%s", kUsage), 2;
  if (a->address < 0) a->address = a->board.pad;
  return 0;
}

void Answer(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Runs one command; false for quit.
bool Run(const gpibsim::Command& c, gpibsim::Bus& bus, Args& a) {
  using gpibsim::Command;
  switch (c.kind) {
    case Command::Empty: break;
    case Command::Bad: Answer("error: " + c.error); break;
    case Command::Write:
    case Command::Send:
      Answer(bus.Write(a.address, c.bytes, c.kind == Command::Write, a.timeoutMs) ? "ok" : "timeout");
      break;
    case Command::Read: {
      gpibsim::ControllerRead r = bus.Read(a.address, a.eos, a.timeoutMs);
      if (r.bytes.empty() && r.timedOut) Answer("timeout");
      else Answer("read: " + gpibsim::ShowBytes(r.bytes) + (r.eoi ? " [EOI]" : ""));
      break;
    }
    case Command::Address: a.address = c.number; Answer("ok"); break;
    case Command::Timeout: a.timeoutMs = c.number; Answer("ok"); break;
    case Command::Eos: a.eos = c.number; Answer("ok"); break;
    case Command::Status: Answer("status: " + bus.Describe()); break;
    case Command::Help: std::fputs(gpibsim::kCommandHelp, stdout), std::fflush(stdout); break;
    case Command::Quit: return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int r = Parse(argc, argv, &a)) return r < 0 ? 0 : r;
  gpibsim::Bus bus(a.board);
  std::string why;
  if (!gpibsim::ServeBus(bus, a.path, &why)) {
    std::fprintf(stderr, "gpibsim: %s\n", why.c_str());
    return 1;
  }
  std::fprintf(stderr, "gpibsim: serving %s, board GPIB0 at primary address %d\n", a.path.c_str(), a.board.pad);
  std::string line;
  while (std::getline(std::cin, line) && Run(gpibsim::ParseCommand(line), bus, a)) {
  }
  std::error_code ec;
  std::filesystem::remove(a.path, ec);
  std::fflush(nullptr);
  std::_Exit(0);  // the connection threads may be inside a board call: no waiting for them
}
