// linesim: a simulated line instrument on a pseudo-terminal, a COM port or a TCP port.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/files.h"
#include "sim/line/line_sim.h"
#include "sim/transmitter/sim_program.h"

namespace {

constexpr const char* kUsage =
    "Usage: linesim [--link PATH | --com N | --listen ADDRESS:PORT] [OPTIONS]\n"
    "A simulated instrument on a line: it answers request lines (ended by CR, LF or both) from\n"
    "a table of requests and replies, as the line driver Raw232 or a terminal talks to it.\n"
    "\n"
    "  --link PATH          a new pseudo-terminal whose port side is reached at PATH; point a\n"
    "                       COM port at it with QR_COM<n>=PATH (the default is ./linesim.tty)\n"
    "  --com N              answer on COM port N instead (through the port map)\n"
    "  --settings TEXT      line settings for --com (default 9600,N,8,1)\n"
    "  --listen ADDR:PORT   listen for one TCP client at a time, as a serial-to-network\n"
    "                       converter does (PORT 0: a free port, printed at start)\n"
    "  --answer REQ REPLY   answer REPLY to the request line REQ; REQ * answers any request\n"
    "                       without an entry of its own (may be given several times)\n"
    "  --table FILE         more answers, one \"REQUEST<TAB>REPLY\" a line, # for comments\n"
    "  --eol crlf|cr|lf|none  what ends each reply (default crlf)\n"
    "  --delay MS           wait before each answer (default 0)\n"
    "  --stream TEXT        send TEXT unasked ...\n"
    "  --every MS           ... this often (default 1000 with --stream)\n"
    "  --fault NAME         silent (answers nothing), garbage (noise instead of replies) or\n"
    "                       split (each answer in 3 pieces, 40 ms apart); may be repeated\n"
    "  --close-after N      TCP: end the connection after every N answers\n"
    "  --seconds N          end after N seconds (default: until interrupted)\n"
    "  --verbose            print each request received\n"
    "  --help               this text\n"
    "Texts take the escapes \\r \\n \\t \\0 \\\\ and \\xHH.\n";

struct Args {
  std::string link = "linesim.tty";
  int com = 0;
  std::string settings = "9600,N,8,1";
  std::string listen;
  sim::LineSimOptions options;
  sim::LineFaults faults;
  double seconds = 0;
  bool verbose = false;
};

int Fail(const std::string& text) {
  std::fprintf(stderr, "linesim: %s\n", text.c_str());
  return 2;
}

bool Number(const std::string& text, double* out) { return sim::ToNumber(text, out) && *out >= 0; }

// 0 to go on, -1 after --help, otherwise the exit code.
int Option(const std::string& opt, const std::string& v, Args* a) {
  double n = 0;
  if (opt == "--link")
    a->link = v;
  else if (opt == "--settings")
    a->settings = v;
  else if (opt == "--listen")
    a->listen = v;
  else if (opt == "--stream")
    a->options.stream = sim::UnescapeText(v),
    a->options.streamEveryMs = a->options.streamEveryMs ? a->options.streamEveryMs : 1000;
  else if (opt == "--eol") {
    if (v == "crlf")
      a->options.endOfLine = "\r\n";
    else if (v == "cr")
      a->options.endOfLine = "\r";
    else if (v == "lf")
      a->options.endOfLine = "\n";
    else if (v == "none")
      a->options.endOfLine.clear();
    else
      return Fail("--eol wants crlf, cr, lf or none, not '" + v + "'");
  } else if (opt == "--fault") {
    if (v == "silent")
      a->faults.silent = true;
    else if (v == "garbage")
      a->faults.garbage = true;
    else if (v == "split")
      a->faults.splitParts = 3, a->faults.splitGapMs = 40;
    else
      return Fail("unknown fault '" + v + "'");
  } else if (opt == "--table") {
    auto text = plat::ReadWholeFile(v);
    if (!text) return Fail("cannot read " + v);
    std::string error;
    auto table = sim::ParseReplyTable(*text, &error);
    if (!table) return Fail(v + ": " + error);
    a->options.table.insert(a->options.table.end(), table->begin(), table->end());
  } else if (!Number(v, &n))
    return Fail(opt + " wants a number of 0 or more, not '" + v + "'");
  else if (opt == "--com" && n >= 1)
    a->com = static_cast<int>(n);
  else if (opt == "--delay")
    a->options.delayMs = static_cast<uint32_t>(n);
  else if (opt == "--every")
    a->options.streamEveryMs = static_cast<uint32_t>(n);
  else if (opt == "--close-after")
    a->options.closeAfter = static_cast<int>(n);
  else if (opt == "--seconds")
    a->seconds = n;
  else
    return Fail("unknown option '" + opt + "' (or a bad value)\n" + kUsage);
  return 0;
}

int Parse(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") return std::fputs(kUsage, stdout), -1;
    if (opt == "--verbose") {
      a->verbose = true;
      continue;
    }
    int values = opt == "--answer" ? 2 : 1;
    if (i + values >= argc) return Fail(opt + " needs " + (values == 2 ? "two values" : "a value"));
    if (values == 2) {
      a->options.table.push_back({sim::UnescapeText(argv[i + 1]), sim::UnescapeText(argv[i + 2])});
      i += 2;
      continue;
    }
    if (int r = Option(opt, argv[++i], a)) return r;
  }
  return 0;
}

std::unique_ptr<sim::LineEnd> OpenEnd(const Args& a, std::string* where) {
  if (a.com) {
    *where = "COM" + std::to_string(a.com);
    return sim::ComEnd(a.com, a.settings);
  }
  if (a.listen.empty()) {
    *where = a.link;
    return sim::PtyEnd(a.link);
  }
  size_t colon = a.listen.rfind(':');
  std::string address = colon == std::string::npos ? "127.0.0.1" : a.listen.substr(0, colon);
  int port = std::atoi(a.listen.substr(colon == std::string::npos ? 0 : colon + 1).c_str());
  auto end = sim::TcpEnd(address, static_cast<uint16_t>(port < 0 || port > 65535 ? 0 : port));
  *where = address + ":" + std::to_string(end->Port());
  return end;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int r = Parse(argc, argv, &a)) return r < 0 ? 0 : r;
  plat::StopRequests stop;  // before the line's thread starts

  std::string where;
  sim::LineSim line(OpenEnd(a, &where), a.options);
  line.SetFaults(a.faults);
  if (!sim::Ready("linesim", line.Ok(), where, "ready on " + where)) return 1;

  size_t shown = 0;
  sim::RunUntilStopped(stop, a.seconds, [&] {
    if (a.verbose) sim::ShowNew("linesim", line.Requests(), &shown);
  });
  return 0;
}
