// Gateway figures, in one run on loopback between test PCs (TCP + TLS):
//  - one changes exchange on a full table of 1k, 4k, 16k (the default MAXVAR) and 64k rows with
//    1 % of them changed, each round followed by the floor the design sets: one memcmp pass
//    over the rows plus one copy of the same table;
//  - the delay from a SetV on the server PC to its mirror on the client PC (Linknet), in
//    network ticks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/stats.h"
#include "gateway/link.h"
#include "gateway/testing/multi_pc.h"

using gateway_testing::TestPc;
using gateway_testing::WaitUntil;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSizes[] = {1024, 4096, 16384, 65536};  // 16 384: the variable manager's default
constexpr int kDefaultRows = 16384;
constexpr int kSpare = 84;   // rows left free of the filled names
constexpr int kEvery = 100;  // 1 % changed
constexpr int kTickMs = 50;
constexpr int kRounds = 40;
constexpr int kRoundTrips = 400;  // idle exchanges alternated with ping-pongs at the smallest size

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using bench::Median;
using bench::Percentile;

// CPU time in us: of this thread, and of every thread of a process (from the scheduler's
// nanosecond count, unlike the ticks of /proc/<pid>/stat).
double ThreadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}
double ProcessCpuUs(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    double n = 0;
    if (std::ifstream(task.path() / "schedstat") >> n) ns += n;
  }
  return ns / 1e3;
}

// The floor: compare every row's first 368 bytes with the snapshot, then copy the table.
class Floor {
 public:
  explicit Floor(int rows) : table_(size_t(rows)), snapshot_(size_t(rows)) {
    for (int i = 0; i < rows; ++i) {
      std::snprintf(table_[size_t(i)].name, 25, "B_%d", i);
      table_[size_t(i)].type = 2;
    }
  }
  double RoundMs(int r) {
    for (size_t i = size_t(r % kEvery); i < table_.size(); i += kEvery) table_[i].wordB++;
    auto t0 = Clock::now();
    size_t changed = 0;
    for (size_t i = 0; i < table_.size(); ++i) changed += std::memcmp(&table_[i], &snapshot_[i], 368) != 0;
    std::memcpy(snapshot_.data(), table_.data(), table_.size() * sizeof(VarRecord));
    sink_ = sink_ + changed;
    return Ms(Clock::now() - t0);
  }

 private:
  std::vector<VarRecord> table_, snapshot_;
  volatile size_t sink_ = 0;
};

// The floor of the fixed round trip: a request and a reply of a few bytes each way over TCP on
// loopback, to a process of its own that sleeps in read as the server does (no TLS, no table).
class PingPong {
 public:
  PingPong() {
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
    listen(l, 1);
    std::fflush(stdout);
    child_ = fork();
    if (child_ == 0) {
      int c = accept(l, nullptr, nullptr);
      NoDelay(c);
      char b[16];
      while (read(c, b, sizeof b) > 0 && write(c, "R_0\0\0\0\0", 8) == 8) {
      }
      _exit(0);
    }
    close(l);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    NoDelay(fd_);
  }
  ~PingPong() {
    close(fd_);
    waitpid(child_, nullptr, 0);
  }
  double RoundMs() {
    char b[16];
    auto t0 = Clock::now();
    if (write(fd_, "\3\0\0\0R_", 7) != 7) return 0;
    for (ssize_t got = 0; got < 8;) {
      ssize_t n = read(fd_, b, sizeof b);
      if (n <= 0) return 0;
      got += n;
    }
    return Ms(Clock::now() - t0);
  }

 private:
  static void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  pid_t child_ = -1;
  int fd_ = -1;

 public:
  pid_t Partner() const { return child_; }
};

struct SizeFigures {
  int rows = 0;
  size_t changed = 0;
  double listMs = 0;
  std::vector<double> exchange, floor, ratio;  // per round, alternated
  std::vector<double> withTrip;                // exchange / (floor + the ping-pong of the round)
  std::vector<double> idle;                    // exchanges with nothing changed: the fixed round trip
  std::vector<double> ping;                    // its floor, alternated with it
  // CPU per round trip (us): of the client and the server for an idle exchange, of the two ends
  // of the ping-pong.
  double clientCpu = 0, serverCpu = 0, pingCpu = 0, partnerCpu = 0;
};

// PCA's manager at `rows` rows with all but kSpare filled, its Linkserv, and kRounds changes
// exchanges each followed by a floor round of the same size.
bool MeasureSize(TestPc& a, int rows, SizeFigures* f, gateway_testing::Proc* server, PingPong& ping) {
  *server = gateway_testing::Proc();
  a.StopAgent();
  a.StopManager();
  if (!a.StartManager(rows, kTickMs)) return false;
  a.Agent("create TestNetServ 2");
  a.Agent("many B_ " + std::to_string(rows - kSpare));
  *server = a.Start("Linkserv");
  WaitUntil([&] { return a.Agent("get TestNetServ") == "1"; }, 5000);
  plat::Pipe pipe = gateway::OpenGatewayPipe("PCA");
  std::vector<VarRecord> recs;
  int session = 0;
  auto l0 = Clock::now();
  if (!pipe.Valid() || !gateway::ListExchange(pipe, 200, &recs, &session)) return false;
  f->rows = rows;
  f->listMs = Ms(Clock::now() - l0);
  Floor floor(rows);
  for (int r = 0; r < kRounds; ++r) {
    a.Agent("touch B_ " + std::to_string(rows - kSpare) + " " + std::to_string(kEvery));
    auto t0 = Clock::now();
    int n = gateway::ChangesExchange(pipe, &recs);
    f->exchange.push_back(Ms(Clock::now() - t0));
    f->changed = size_t(std::max(n, 0));
    f->floor.push_back(floor.RoundMs(r));
    f->ratio.push_back(f->exchange.back() / f->floor.back());
    auto i0 = Clock::now();
    if (gateway::ChangesExchange(pipe, &recs) != 0) return false;
    f->idle.push_back(Ms(Clock::now() - i0));
    f->ping.push_back(ping.RoundMs());
    f->withTrip.push_back(f->exchange.back() / (f->floor.back() + f->ping.back()));
  }
  return true;
}

// The fixed round trip alone: idle exchanges alternated with ping-pongs, many more rounds.
bool MeasureRoundTrip(int rows, SizeFigures* f, PingPong& ping, pid_t server) {
  plat::Pipe pipe = gateway::OpenGatewayPipe("PCA");
  std::vector<VarRecord> recs;
  int session = 0;
  if (!pipe.Valid() || !gateway::ListExchange(pipe, 200, &recs, &session) ||
      gateway::ChangesExchange(pipe, &recs) < 0)
    return false;
  *f = SizeFigures{.rows = rows};
  double server0 = ProcessCpuUs(server), partner0 = ProcessCpuUs(ping.Partner());
  for (int r = 0; r < kRoundTrips; ++r) {
    double c0 = ThreadCpuUs();
    auto i0 = Clock::now();
    if (gateway::ChangesExchange(pipe, &recs) != 0) return false;
    f->idle.push_back(Ms(Clock::now() - i0));
    double c1 = ThreadCpuUs();
    f->ping.push_back(ping.RoundMs());
    f->clientCpu += c1 - c0;
    f->pingCpu += ThreadCpuUs() - c1;
  }
  f->serverCpu = (ProcessCpuUs(server) - server0) / kRoundTrips;
  f->partnerCpu = (ProcessCpuUs(ping.Partner()) - partner0) / kRoundTrips;
  f->clientCpu /= kRoundTrips;
  f->pingCpu /= kRoundTrips;
  return true;
}

}  // namespace

int main() {
  PingPong ping;  // forked first: its process holds none of the test PCs' pipes
  int port = gateway_testing::FreePort();
  TestPc a("PCA", 2, port), b("PCB", 3, port), t("PCT", 9, port);
  for (TestPc* pc : {&a, &b, &t}) pc->Network({&a, &b, &t});
  t.BecomeThisPc();
  if (!a.StartManager(kDefaultRows, kTickMs) || !a.AddUser("bench", "bench-pw") ||
      !t.AddLogin("bench", "bench-pw") || !b.AddLogin("bench", "bench-pw")) {
    std::fprintf(stderr, "gateway_bench: cannot set up the test PCs\n");
    return 1;
  }
  // The default size last: its server stays for the mirror figure.
  std::vector<SizeFigures> figures(std::size(kSizes));
  SizeFigures trip;
  gateway_testing::Proc server;
  for (size_t k : {0u, 1u, 3u, 2u}) {
    if (!MeasureSize(a, kSizes[k], &figures[k], &server, ping) ||
        (k == 0 && !MeasureRoundTrip(kSizes[k], &trip, ping, server.Pid()))) {
      std::fprintf(stderr, "gateway_bench: no list from the server at %d rows\n", kSizes[k]);
      return 1;
    }
  }
  std::printf(
      "changes exchange (TCP+TLS loopback, 1 %% of the rows changed) beside its floor\n"
      "(one memcmp pass over the rows + one copy of the table), %d alternating rounds (ms);\n"
      "idle: an exchange with nothing changed; +RT: the ratio to the floor plus a plain TCP\n"
      "ping-pong of the same round (the round trip no exchange can avoid)\n",
      kRounds);
  std::printf("  %6s %8s %7s %6s  %15s  %15s  %-20s  %s\n", "rows", "list", "changed", "idle",
              "exchange med/p90", "floor med/p90", "ratio med (p10..p90)", "+RT med (p10..p90)");
  for (const SizeFigures& f : figures) {
    std::printf(
        "  %6d %8.2f %7zu %6.3f  %7.3f / %6.3f  %7.3f / %6.3f  %6.2f (%5.2f..%5.2f)  %5.2f (%.2f..%.2f)%s\n",
        f.rows, f.listMs, f.changed, Median(f.idle), Median(f.exchange), Percentile(f.exchange, 0.9),
        Median(f.floor), Percentile(f.floor, 0.9), Median(f.exchange) / Median(f.floor),
        Percentile(f.ratio, 0.1), Percentile(f.ratio, 0.9), Median(f.withTrip), Percentile(f.withTrip, 0.1),
        Percentile(f.withTrip, 0.9), f.rows == kDefaultRows ? "  (goal <= 3)" : "");
  }
  std::vector<double> ratio;
  for (size_t i = 0; i < trip.idle.size(); ++i) ratio.push_back(trip.idle[i] / trip.ping[i]);
  std::printf(
      "fixed round trip at %d rows, %d alternating rounds: idle exchange %.3f ms (p90 %.3f)\n"
      "beside a plain TCP loopback ping-pong of a few bytes %.3f ms (p90 %.3f):\n"
      "ratio %.2f (p10..p90 %.2f..%.2f)\n",
      trip.rows, kRoundTrips, Median(trip.idle), Percentile(trip.idle, 0.9), Median(trip.ping),
      Percentile(trip.ping, 0.9), Median(trip.idle) / Median(trip.ping), Percentile(ratio, 0.1),
      Percentile(ratio, 0.9));
  std::printf(
      "CPU per round trip: idle exchange %.1f us (client %.1f + server %.1f), ping-pong %.1f us\n"
      "(client %.1f + partner %.1f): ratio %.2f\n",
      trip.clientCpu + trip.serverCpu, trip.clientCpu, trip.serverCpu, trip.pingCpu + trip.partnerCpu,
      trip.pingCpu, trip.partnerCpu, (trip.clientCpu + trip.serverCpu) / (trip.pingCpu + trip.partnerCpu));

  // The mirror on PCB: Linknet polls on every second network tick.
  if (!b.StartManager(kDefaultRows, kTickMs)) return 1;
  auto client = b.Start("Linknet", {"LINKNET=PCA"});
  if (!WaitUntil([&] { return b.Agent("get B_5") != "missing"; }, 20000)) {
    std::fprintf(stderr, "gateway_bench: no mirror on PCB\n");
    return 1;
  }
  std::vector<double> delays;
  for (int r = 0; r < 30; ++r) {
    std::string v = std::to_string(1000 + r);
    a.Agent("set B_5 " + v);
    auto t0 = Clock::now();
    if (!WaitUntil([&] { return b.Agent("get B_5") == v; }, 5000)) break;
    delays.push_back(Ms(Clock::now() - t0) / kTickMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(37 * (r % 3)));
  }
  if (delays.empty()) return 1;
  std::printf("SetV on PCA -> mirror on PCB, median / max:      %8.2f / %.2f network ticks (%d ms)\n",
              Median(delays), Percentile(delays, 1.0), kTickMs);
  return 0;
}
