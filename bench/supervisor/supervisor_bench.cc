// Supervisor figures with 128 equipment PCs on loopback (TCP + TLS), each changing 10 mirrored
// variables per network tick:
//  - the supervisor's CPU time per network tick;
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

#include "gateway/testing/multi_pc.h"

using gateway_testing::Proc;
using gateway_testing::TestPc;
using gateway_testing::WaitUntil;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEquipment = 128;
constexpr int kVariables = 10;
constexpr int kTickMs = 100;
constexpr int kSeconds = 10;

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
  std::sscanf(stat.c_str() + p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
              &stime);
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
  if (!super.StartManager(4096, kTickMs) || !super.AddLogin("supervision", "Bench-pw-1")) {
    std::fprintf(stderr, "supervisor_bench: the supervision PC did not start\n");
    return 1;
  }
  std::vector<Proc> servers;
  std::string list, common;
  for (int v = 0; v < kVariables; ++v) common += "var" + std::to_string(v + 1) + "=V" + std::to_string(v) + "\n";
  for (int i = 0; i < kEquipment; ++i) {
    TestPc& pc = *pcs[size_t(i)];
    if (!pc.StartManager(128, 1000)) return 1;
    if (i == 0)
      pc.AddUser("supervision", "Bench-pw-1");
    else
      std::filesystem::copy_file(pcs[0]->ConfigDir() + "/pipe_users", pc.ConfigDir() + "/pipe_users");
    pc.Agent("many V " + std::to_string(kVariables));  // the agent stays: it makes the changes
    servers.push_back(pc.Start("Linkserv"));
    list += pc.Name() + (i + 1 < kEquipment ? "," : "");
  }
  std::ofstream(super.Folder() + "/settings/Raredurodav_Setup.ini")
      << "[VarCommon]\n" << common << "[Network]\nLABO=" << list << "\n";
  Proc sv = super.Start("Raredurodav");
  if (!WaitUntil([&] { return super.Agent("get " + Mirror(kEquipment - 1)) != "missing"; }, 90000)) {
    std::fprintf(stderr, "supervisor_bench: not every equipment was mirrored\n");
    return 1;
  }
  pid_t pid = FindSupervisor(super);

  // The changer: every tick, each equipment adds 1 to its 10 variables; the time of each
  // equipment's k-th change is kept for the delay.
  std::vector<std::vector<Clock::time_point>> changed(kEquipment);
  std::mutex mu;
  std::atomic<bool> stop{false};
  double touchMs = 0;
  int rounds = 0;
  std::thread changer([&] {
    auto next = Clock::now();
    while (!stop) {
      auto t0 = Clock::now();
      for (int i = 0; i < kEquipment; ++i) {
        pcs[size_t(i)]->Agent("touch V " + std::to_string(kVariables) + " 1");
        std::lock_guard<std::mutex> lock(mu);
        changed[size_t(i)].push_back(Clock::now());
      }
      touchMs += Ms(Clock::now() - t0);
      ++rounds;
      next += std::chrono::milliseconds(kTickMs);
      std::this_thread::sleep_until(next);
    }
  });

  // Watcher: cycles over the equipment and notes when a mirror first shows each new value.
  std::vector<double> delays;
  double cpu0 = CpuMs(pid);
  auto start = Clock::now();
  std::vector<int> seen(kEquipment, 0);
  while (Clock::now() - start < std::chrono::seconds(kSeconds)) {
    for (int i = 0; i < kEquipment; i += 7) {
      int value = std::atoi(super.Agent("get " + Mirror(i)).c_str());
      auto now = Clock::now();
      // The mirror shows change number `value` (V0 started at 0 and gains 1 per change): every
      // change since the last look arrived now (the first look only sets the start).
      std::lock_guard<std::mutex> lock(mu);
      for (int c = seen[size_t(i)] + 1; seen[size_t(i)] > 0 && c <= value; ++c)
        if (c <= int(changed[size_t(i)].size()))
          delays.push_back(Ms(now - changed[size_t(i)][size_t(c - 1)]) / kTickMs);
      seen[size_t(i)] = std::max(seen[size_t(i)], value);
    }
  }
  double elapsed = Ms(Clock::now() - start);
  double cpu = CpuMs(pid) - cpu0;
  stop = true;
  changer.join();

  std::sort(delays.begin(), delays.end());
  auto pct = [&](double p) {
    return delays.empty() ? 0.0 : delays[std::min(delays.size() - 1, size_t(p * double(delays.size())))];
  };
  double ticks = elapsed / kTickMs;
  std::printf("supervisor, %d equipment x %d variables changed per tick, network tick %d ms\n",
              kEquipment, kVariables, kTickMs);
  std::printf("  changer: %d rounds of %d changes, %.1f ms each\n", rounds,
              kEquipment * kVariables, rounds ? touchMs / rounds : 0.0);
  std::printf("  supervisor CPU: %.2f ms per tick (%.1f %% of one core)\n", cpu / ticks,
              100.0 * cpu / elapsed);
  std::printf("  change to mirror: median %.2f ticks, 95 %% %.2f, max %.2f (%zu samples)\n",
              pct(0.5), pct(0.95), delays.empty() ? 0.0 : delays.back(), delays.size());
  return 0;
}
