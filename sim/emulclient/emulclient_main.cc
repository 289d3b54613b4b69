// emulclient: the remote computer's side of an emulated chamber controller, to try a chamber
// (Emul232) without that computer: request lines out, each answer printed decoded.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "sim/emulclient/client_session.h"
#include "sim/emulclient/request_text.h"
#include "sim/transmitter/sim_program.h"

namespace {

constexpr const char* kUsage =
    "Usage: emulclient (--link PATH | --com N) [OPTIONS] [REQUEST...]\n"
    "Talks to an emulated chamber controller (Emul232) as its remote computer would: sends each\n"
    "request line with a CR and prints each answer decoded, one line each: ACK, NAK or the\n"
    "answer text; \"(start mark)\" when the controller's port opens; \"no answer\" when none came.\n"
    "Requests are the arguments, or else the lines of standard input (typed or piped).\n"
    "\n"
    "  --link PATH        a new pseudo-terminal whose port side is reached at PATH: start\n"
    "                     Emul232 with QR_COM1=PATH (or another of COM1 to COM4) after this\n"
    "  --com N            COM port N through the port map (QR_COM<n>, /etc/quorrel/ports.ini)\n"
    "  --settings TEXT    line settings of --com (default 96,N,8,1)\n"
    "  --wait-start S     wait up to S seconds for the start mark before the first request\n"
    "                     (default 30 with --link, 0 with --com)\n"
    "  --timeout MS       how long to wait for each answer (default 5000; !Q takes 3 s)\n"
    "  --raw              print each frame's bytes in hex below its decoded line\n"
    "  --help             this text\n"
    "\n"
    "In a request, \\r \\n \\t \\\\ and \\xHH stand for those bytes, and a final lone backslash\n"
    "sends the line without its CR.\n"
    "Examples: emulclient --link /tmp/emul.tty '?T' '?P100' '!IT=[15] H=[96]' '?I'\n"
    "Exit codes: 0 every request was answered (NAK included); 1 the line did not open, no\n"
    "start mark came, or a request got no answer; 2 bad usage.\n";

struct Args {
  std::string link;
  int com = 0;
  std::string settings = "96,N,8,1";
  double waitStart = -1;
  uint32_t timeoutMs = 5000;
  bool raw = false;
  std::vector<std::string> requests;
};

// 0 to go on, -1 after --help, otherwise the exit code.
int Parse(int argc, char** argv, Args* a) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (!options || opt.empty() || opt[0] != '-' || opt == "-") {
      a->requests.push_back(opt);
      continue;
    }
    if (opt == "--") {
      options = false;
      continue;
    }
    if (opt == "--help" || opt == "-h") return std::fputs(kUsage, stdout), -1;
    if (opt == "--raw") {
      a->raw = true;
      continue;
    }
    if (i + 1 >= argc)
      return std::fprintf(stderr, "emulclient: %s needs a value\n%s", opt.c_str(), kUsage), 2;
    const char* v = argv[++i];
    double n = 0;
    bool number = sim::ToNumber(v, &n) && n >= 0;
    if (opt == "--link")
      a->link = v;
    else if (opt == "--settings")
      a->settings = v;
    else if (!number)
      return std::fprintf(stderr, "emulclient: %s wants a number of 0 or more, not '%s'\n", opt.c_str(), v),
             2;
    else if (opt == "--com" && n >= 1)
      a->com = static_cast<int>(n);
    else if (opt == "--com")
      return std::fprintf(stderr, "emulclient: no COM port %s\n", v), 2;
    else if (opt == "--wait-start")
      a->waitStart = n;
    else if (opt == "--timeout")
      a->timeoutMs = static_cast<uint32_t>(n);
    else
      return std::fprintf(stderr, "emulclient: unknown option '%s'\n%s", opt.c_str(), kUsage), 2;
  }
  if (a->link.empty() == (a->com == 0))
    return std::fprintf(stderr, "emulclient: give one of --link PATH and --com N\n%s", kUsage), 2;
  if (a->waitStart < 0) a->waitStart = a->com ? 0 : 30;
  return 0;
}

std::mutex outputLock;

void Print(const emulclient::Frame& f, bool raw) {
  std::lock_guard hold(outputLock);
  std::string line = emulclient::Describe(f);
  if (f.kind == emulclient::Frame::Unframed) line += " " + emulclient::Hex(f.raw);
  std::printf("%s\n", line.c_str());
  if (raw && f.kind != emulclient::Frame::Unframed)
    std::printf("  raw: %s\n", emulclient::Hex(f.raw).c_str());
  std::fflush(stdout);
}

// false when the request could not be sent or got no answer.
bool Ask(emulclient::Session& session, const std::string& typed, uint32_t timeoutMs) {
  std::string error;
  std::optional<std::string> bytes = emulclient::RequestBytes(typed, &error);
  if (!bytes) {
    std::fprintf(stderr, "emulclient: %s: %s\n", typed.c_str(), error.c_str());
    return false;
  }
  uint64_t seen = session.Answers();
  if (!session.Send(*bytes)) {
    std::fprintf(stderr, "emulclient: the line refused the request\n");
    return false;
  }
  if (session.WaitAnswers(seen, timeoutMs)) return true;
  std::lock_guard hold(outputLock);
  std::printf("no answer\n");
  std::fflush(stdout);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int r = Parse(argc, argv, &a)) return r < 0 ? 0 : r;
  auto line = sim::OpenLine(a.com, a.link, a.settings);
  emulclient::Session session(std::move(line), [&](const emulclient::Frame& f) { Print(f, a.raw); });
  std::string where = sim::LineName(a.com, a.link);
  if (!session.Ok()) return std::fprintf(stderr, "emulclient: cannot open %s\n", where.c_str()), 1;
  std::fprintf(stderr, "emulclient: line ready on %s\n", where.c_str());
  if (a.waitStart > 0 && !session.WaitStartMarks(0, static_cast<uint32_t>(a.waitStart * 1000)))
    return std::fprintf(stderr, "emulclient: no start mark on %s\n", where.c_str()), 1;
  bool allAnswered = true;
  if (!a.requests.empty()) {
    for (const std::string& r : a.requests) allAnswered = Ask(session, r, a.timeoutMs) && allAnswered;
  } else {
    for (std::string typed; std::getline(std::cin, typed);) {
      if (!typed.empty() && typed.back() == '\r') typed.pop_back();
      if (!typed.empty()) allAnswered = Ask(session, typed, a.timeoutMs) && allAnswered;
    }
  }
  return allAnswered ? 0 : 1;
}
