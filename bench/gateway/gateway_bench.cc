// Gateway figures, in one run on loopback between test PCs (TCP + TLS):
//  - one changes exchange on a full table of MAXVAR rows with 1 % of them changed, beside the
//    floor the design sets: one memcmp pass over the rows plus one copy of the same table;
//  - the delay from a SetV on the server PC to its mirror on the client PC (Linknet), in
//    network ticks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "gateway/gateway.h"
#include "gateway/testing/multi_pc.h"

using gateway_testing::TestPc;
using gateway_testing::WaitUntil;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 16384;  // the variable manager's default MAXVAR
constexpr int kFilled = 16300;
constexpr int kEvery = 100;   // 1 % changed
constexpr int kTickMs = 50;
constexpr int kRounds = 40;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The floor: compare every row's first 368 bytes with the snapshot, then copy the table.
double FloorMs() {
  std::vector<VarRecord> table(kRows), snapshot(kRows);
  for (int i = 0; i < kRows; ++i) {
    std::snprintf(table[size_t(i)].name, 25, "B_%d", i);
    table[size_t(i)].type = 2;
  }
  std::vector<double> t;
  volatile size_t sink = 0;
  for (int r = 0; r < kRounds; ++r) {
    for (int i = r % kEvery; i < kRows; i += kEvery) table[size_t(i)].wordB++;
    auto t0 = Clock::now();
    size_t changed = 0;
    for (int i = 0; i < kRows; ++i)
      changed += std::memcmp(&table[size_t(i)], &snapshot[size_t(i)], 368) != 0;
    std::memcpy(snapshot.data(), table.data(), kRows * sizeof(VarRecord));
    t.push_back(Ms(Clock::now() - t0));
    sink = sink + changed;
  }
  return Median(t);
}

}  // namespace

int main() {
  int port = gateway_testing::FreePort();
  TestPc a("PCA", 2, port), b("PCB", 3, port), t("PCT", 9, port);
  for (TestPc* pc : {&a, &b, &t}) pc->Network({&a, &b, &t});
  t.BecomeThisPc();
  if (!a.StartManager(kRows, kTickMs) || !a.AddUser("bench", "bench-pw") ||
      !t.AddLogin("bench", "bench-pw") || !b.AddLogin("bench", "bench-pw")) {
    std::fprintf(stderr, "gateway_bench: cannot set up the test PCs\n");
    return 1;
  }
  a.Agent("create TestNetServ 2");
  a.Agent("many B_ " + std::to_string(kFilled));
  auto server = a.Start("Linkserv");
  WaitUntil([&] { return a.Agent("get TestNetServ") == "1"; }, 5000);

  plat::Pipe pipe = gateway::OpenGatewayPipe("PCA");
  std::vector<VarRecord> recs;
  int session = 0;
  auto l0 = Clock::now();
  if (!pipe.Valid() || !gateway::ListExchange(pipe, 200, &recs, &session)) {
    std::fprintf(stderr, "gateway_bench: no list from the server\n");
    return 1;
  }
  double listMs = Ms(Clock::now() - l0);
  std::vector<double> exchange;
  size_t changed = 0;
  for (int r = 0; r < kRounds; ++r) {
    a.Agent("touch B_ " + std::to_string(kFilled) + " " + std::to_string(kEvery));
    auto t0 = Clock::now();
    int n = gateway::ChangesExchange(pipe, &recs);
    exchange.push_back(Ms(Clock::now() - t0));
    changed = size_t(std::max(n, 0));
  }
  double floor = FloorMs();
  double med = Median(exchange);
  std::printf("table: %d rows (%.1f MB), %zu changed per exchange\n", kRows,
              kRows * 372.0 / 1e6, changed);
  std::printf("list exchange (whole table, TCP+TLS loopback):   %8.3f ms\n", listMs);
  std::printf("changes exchange, median / p90:                  %8.3f / %.3f ms\n", med,
              Percentile(exchange, 0.9));
  std::printf("floor: memcmp pass + table copy, median:         %8.3f ms\n", floor);
  std::printf("ratio exchange / floor:                          %8.2f  (goal <= 3)\n", med / floor);

  // The mirror on PCB: Linknet polls on every second network tick.
  if (!b.StartManager(kRows, kTickMs)) return 1;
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
