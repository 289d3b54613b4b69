// Supervisor figures with 32, 64 and 128 equipment PCs on loopback (TCP + TLS), each a table of
// the default 16 384 rows changing its 96 mirrored variables every network tick:
//  - the supervisor's CPU time per network tick, and per equipment (linear growth keeps it flat);
//  - the delay from a change on an equipment to its mirror on the supervision PC, in ticks
//    (an equipment is polled every third tick, so the design's bound is about 3).
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/stats.h"
#include "gateway/testing/multi_pc.h"

using gateway_testing::Proc;
using gateway_testing::TestPc;
using gateway_testing::WaitUntil;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEquipment = 128;
constexpr int kCounts[] = {32, 64, 128};  // equipment supervised, to show the growth
constexpr int kRows = 16384;              // the variable manager's default MAXVAR
constexpr int kVariables = 96;
constexpr int kTickMs = 100;
constexpr int kSeconds = 5;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// utime + stime of a process, in ms.
double CpuMs(pid_t pid) {
  std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
  size_t p = stat.rfind(')');
  if (p == std::string::npos) return 0;
  unsigned long utime = 0, stime = 0;
  std::sscanf(stat.c_str() + p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
  return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

pid_t FindSupervisor(const TestPc& super) {
  std::string mark = "QR_CONFIG_DIR=" + super.ConfigDir() + '\0';
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path() / "exe", ec).filename() == "Raredurodav" &&
        Read(e.path().string() + "/environ").find(mark) != std::string::npos)
      return pid_t(std::atoi(e.path().filename().c_str()));
  }
  return 0;
}

std::string Mirror(int i) {
  char n[32];
  std::snprintf(n, sizeof n, "%04d.V0", i + 1);
  return n;
}

struct Figures {
  int equipment = 0;
  int rounds = 0;
  double touchMs = 0, cpuPerTickMs = 0, corePercent = 0;
  std::vector<double> delays;  // in ticks, sorted
  double Pct(double p) const { return bench::Percentile(delays, p); }
};

// The supervisor of the first n equipment PCs on a fresh table, every one of them changing all
// its variables each tick, for kSeconds.
bool Supervise(TestPc& super, std::vector<std::unique_ptr<TestPc>>& pcs, int n, Figures* f) {
  super.StopManager();
  if (!super.StartManager(kRows, kTickMs)) return false;
  std::string list, common;
  for (int v = 0; v < kVariables; ++v)
    common += "var" + std::to_string(v + 1) + "=V" + std::to_string(v) + "\n";
  for (int i = 0; i < n; ++i) list += pcs[size_t(i)]->Name() + (i + 1 < n ? "," : "");
  std::ofstream(super.Folder() + "/settings/Raredurodav_Setup.ini")
      << "[VarCommon]\n"
      << common << "[Network]\nLABO=" << list << "\n";
  Proc sv = super.Start("Raredurodav");
  if (!WaitUntil([&] { return super.Agent("get " + Mirror(n - 1)) != "missing"; }, 90000)) return false;
  pid_t pid = FindSupervisor(super);

  // The changer: every tick, each equipment adds 1 to all its variables; the time of each
  // equipment's k-th change is kept for the delay.
  std::vector<std::vector<Clock::time_point>> changed(static_cast<size_t>(n));
  std::vector<int> base(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) base[size_t(i)] = std::atoi(pcs[size_t(i)]->Agent("get V0").c_str());
  std::mutex mu;
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    auto next = Clock::now();
    while (!stop) {
      auto t0 = Clock::now();
      for (int i = 0; i < n; ++i) {
        pcs[size_t(i)]->Agent("touch V " + std::to_string(kVariables) + " 1");
        std::lock_guard<std::mutex> lock(mu);
        changed[size_t(i)].push_back(Clock::now());
      }
      f->touchMs += Ms(Clock::now() - t0);
      ++f->rounds;
      next += std::chrono::milliseconds(kTickMs);
      std::this_thread::sleep_until(next);
    }
  });

  // Watcher: cycles over the equipment and notes when a mirror first shows each new value.
  double cpu0 = CpuMs(pid);
  auto start = Clock::now();
  std::vector<int> seen(static_cast<size_t>(n), -1);
  while (Clock::now() - start < std::chrono::seconds(kSeconds)) {
    for (int i = 0; i < n; i += 7) {
      int value = std::atoi(super.Agent("get " + Mirror(i)).c_str()) - base[size_t(i)];
      auto now = Clock::now();
      // The mirror shows change number `value`: every change since the last look arrived now
      // (the first look only sets the start).
      std::lock_guard<std::mutex> lock(mu);
      for (int c = seen[size_t(i)] + 1; seen[size_t(i)] >= 0 && c <= value; ++c)
        if (c >= 1 && c <= int(changed[size_t(i)].size()))
          f->delays.push_back(Ms(now - changed[size_t(i)][size_t(c - 1)]) / kTickMs);
      seen[size_t(i)] = std::max(seen[size_t(i)], value);
    }
  }
  double elapsed = Ms(Clock::now() - start);
  double cpu = CpuMs(pid) - cpu0;
  stop = true;
  changer.join();
  f->equipment = n;
  f->touchMs = f->rounds ? f->touchMs / f->rounds : 0.0;
  f->cpuPerTickMs = cpu / (elapsed / kTickMs);
  f->corePercent = 100.0 * cpu / elapsed;
  std::sort(f->delays.begin(), f->delays.end());
  return true;
}

}  // namespace

int main() {
  int port = gateway_testing::FreePort();
  std::vector<std::unique_ptr<TestPc>> pcs;
  for (int i = 0; i < kEquipment; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "E%03d", i + 1);
    pcs.push_back(std::make_unique<TestPc>(n, i + 2, port));
  }
  TestPc super("SUPERV", kEquipment + 2, port);
  std::vector<TestPc*> all{&super};
  for (auto& p : pcs) all.push_back(p.get());
  for (TestPc* pc : all) pc->Network(all);
  if (!super.StartManager(kRows, kTickMs) || !super.AddLogin("supervision", "Bench-pw-1")) {
    std::fprintf(stderr, "supervisor_bench: the supervision PC did not start\n");
    return 1;
  }
  std::vector<Proc> servers;
  for (int i = 0; i < kEquipment; ++i) {
    TestPc& pc = *pcs[size_t(i)];
    if (!pc.StartManager(kRows, 1000)) return 1;
    if (i == 0)
      pc.AddUser("supervision", "Bench-pw-1");
    else
      std::filesystem::copy_file(pcs[0]->ConfigDir() + "/pipe_users", pc.ConfigDir() + "/pipe_users");
    pc.Agent("many V " + std::to_string(kVariables));  // the agent stays: it makes the changes
    servers.push_back(pc.Start("Linkserv"));
  }
  std::printf(
      "supervisor: equipment tables of %d rows, %d mirrored variables each, all changed\n"
      "every network tick of %d ms, %d s per count\n",
      kRows, kVariables, kTickMs, kSeconds);
  std::printf("  %9s %13s %14s %12s %17s %9s  %s\n", "equipment", "changer/tick", "CPU/tick", "% of a core",
              "CPU/tick/equip.", "samples", "change to mirror, ticks");
  double perEquipment0 = 0;
  for (int n : kCounts) {
    Figures f;
    if (!Supervise(super, pcs, n, &f)) {
      std::fprintf(stderr, "supervisor_bench: not every one of %d equipment was mirrored\n", n);
      return 1;
    }
    double perEquipment = f.cpuPerTickMs / n;
    if (perEquipment0 == 0) perEquipment0 = perEquipment;
    std::printf(
        "  %9d %10.1f ms %11.2f ms %11.1f %% %14.3f ms %9zu  median %.2f, p95 %.2f, max %.2f"
        "  (goal p95 <= 2)\n",
        n, f.touchMs, f.cpuPerTickMs, f.corePercent, perEquipment, f.delays.size(), f.Pct(0.5), f.Pct(0.95),
        f.delays.empty() ? 0.0 : f.delays.back());
    std::printf("  %9s CPU per equipment / that of %d: %.2f (linear growth: about 1)\n", "", kCounts[0],
                perEquipment / perEquipment0);
  }
  std::printf(
      "a healthy equipment is polled on every third tick (its slot's phase), so a change waits 0 to 3\n"
      "ticks for its poll: a p95 near 3 is the schedule's, not a backlog\n");
  return 0;
}
