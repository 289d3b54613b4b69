// Purge of a 1 GiB recording beside `cp` and `cp` + fdatasync of the same file, in the same run,
// the same number of runs each, alternated (cp, cp + fdatasync, Purge, cp, ...). cp is the plain
// floor (it reads the file once and writes it once; the purge reads it once and rewrites only
// what it keeps, in place); cp + fdatasync is the fair one, since the purge syncs what it wrote
// before the file gets its name back (and its journal, folder syncs and the cut at the end are
// part of its figure). Each run starts with the recording freshly written, on disk and in the
// page cache. Prints the median wall time of each with its spread (min..max), CPU time and peak
// memory, the purge's beside its chunk, then the ratio Purge / (cp + fdatasync): the median of
// the per-round ratios with their spread, and the ratio of the medians.
// QR_PURGE_BIN names another Purge to measure (an earlier build, for a before/after figure).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/stats.h"
#include "purge/purge_journal.h"
#include "purge/testing/cycle_generator.h"

extern char** environ;

namespace {

struct Run {
  double seconds = -1;
  double cpuSeconds = 0;  // user + system
  long maxRssKb = 0;
};

// The peak resident size the kernel has seen for a running process (VmHWM), in KiB.
long PeakRssKb(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// Runs a program to its end; its peak memory is sampled while it runs (getrusage would report
// the spawning process's own size for a child smaller than it).
Run Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return {};
  Run run;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    run.maxRssKb = std::max(run.maxRssKb, PeakRssKb(pid));
    usleep(2000);
  }
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

bool SyncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const bool ok = fd >= 0 && fdatasync(fd) == 0;
  if (fd >= 0) close(fd);
  return ok;
}

struct Contender {
  const char* name;
  std::function<Run()> run;
  std::vector<Run> runs;
};

struct Spread {
  double median, min, max;
};
Spread SpreadOf(const std::vector<double>& v) {
  return {bench::Median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

std::vector<double> Seconds(const Contender& c) {
  std::vector<double> t;
  for (const Run& r : c.runs) t.push_back(r.seconds);
  return t;
}

bool AllRan(const Contender& c) {
  return std::all_of(c.runs.begin(), c.runs.end(), [](const Run& r) { return r.seconds >= 0; });
}

long PeakRssKb(const Contender& c) {
  long rss = 0;
  for (const Run& r : c.runs) rss = std::max(rss, r.maxRssKb);
  return rss;
}

void PrintRuns(const Contender& c, double bytes) {
  if (!AllRan(c)) {
    std::printf("%-15s failed\n", c.name);
    return;
  }
  double cpu = 0;
  for (const Run& r : c.runs) cpu += r.cpuSeconds / static_cast<double>(c.runs.size());
  const Spread t = SpreadOf(Seconds(c));
  std::printf("%-15s median %6.3f s (%.3f..%.3f) %5.0f MiB/s  cpu %5.3f s  peak RSS %5ld KiB\n", c.name,
              t.median, t.min, t.max, bytes / (1 << 20) / t.median, cpu, PeakRssKb(c));
}

// Purge's time over the floor's, round by round: the median ratio and its spread.
void PrintRatio(const char* name, const Contender& purge, const Contender& floor, const char* goal) {
  if (!AllRan(purge) || !AllRan(floor)) return;
  std::vector<double> ratios;
  for (size_t i = 0; i < purge.runs.size(); ++i)
    ratios.push_back(purge.runs[i].seconds / floor.runs[i].seconds);
  const Spread r = SpreadOf(ratios);
  std::printf("ratio Purge / %-14s %.2f (rounds %.2f..%.2f; of the medians %.2f)%s\n", name, r.median, r.min,
              r.max, bench::Median(Seconds(purge)) / bench::Median(Seconds(floor)), goal);
}

// 64 sampled channels (keep of them kept), 4 channels with items, 20 logic channels (18 sampled,
// kept): a record is 66 values (132 bytes) and keeps keep + 2.
purge::testing::GenSpec Spec(int64_t fileBytes, int16_t keep) {
  purge::testing::GenSpec s = purge::testing::Channels(64, 4, keep);
  s.views = 4;
  s.logic.resize(20);
  for (int i = 18; i < 20; ++i) s.logic[i] = {false, 3};
  s.records = fileBytes / (2 * 66);
  return s;
}

void Measure(const std::string& dir, int64_t bytes, int16_t keep, int rounds) {
  const char* other = std::getenv("QR_PURGE_BIN");
  const std::string purge = other ? other : QR_BIN_DIR "/Purge";
  const std::string master = dir + "/master.bin", work = dir + "/work", cyc = work + "/run.cyc";
  const std::string copy = dir + "/copy.bin";
  const purge::testing::GenSpec spec = Spec(bytes, keep);
  std::filesystem::create_directory(work);
  if (!purge::testing::WriteInputFile(spec, master) || !SyncFile(master)) {
    std::printf("could not write %s\n", master.c_str());
    return;
  }
  const double size = static_cast<double>(std::filesystem::file_size(master));
  std::printf("\nrecording of %.0f MiB: %lld records of 66 values, keeps %d + 2 logic words; %s\n",
              size / (1 << 20), static_cast<long long>(spec.records), keep, purge.c_str());
  // The recording each run starts from: written afresh, on disk and in the page cache.
  const auto fresh = [&] {
    std::filesystem::remove(copy);
    Spawn({"/bin/cp", master, cyc});
    SyncFile(cyc);
  };
  uintmax_t purgedBytes = 0;
  std::vector<Contender> all = {
      {"cp",
       [&] {
         return Spawn({"/bin/cp", cyc, copy});
       },
       {}},
      {"cp + fdatasync",
       [&] {
         const auto t0 = std::chrono::steady_clock::now();
         Run r = Spawn({"/bin/cp", cyc, copy});
         SyncFile(copy);
         if (r.seconds >= 0)
           r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
         return r;
       },
       {}},
      {"Purge",
       [&] {
         const Run r = Spawn({purge, work + "/", "0"});
         purgedBytes = std::filesystem::file_size(cyc);
         return r;
       },
       {}},
  };
  for (int round = 0; round < rounds; ++round)
    for (Contender& c : all) {
      fresh();
      c.runs.push_back(c.run());
    }
  for (const Contender& c : all) PrintRuns(c, size);
  std::printf("%-15s %.0f MiB\n", "purged file", static_cast<double>(purgedBytes) / (1 << 20));
  if (AllRan(all[2]))
    std::printf(
        "Purge's memory  peak RSS %ld KiB, with its one chunk buffer of %d bytes (the product's default)\n",
        PeakRssKb(all[2]), purge::kChunkBytes);
  std::printf("%d runs each, alternated\n", rounds);
  PrintRatio("cp", all[2], all[0], "");
  PrintRatio("cp + fdatasync", all[2], all[1], "  goal: at most 1.0");
  std::filesystem::remove_all(work);
  std::filesystem::remove(copy);
  std::filesystem::remove(master);
}

}  // namespace

int main() {
  std::string dir = (std::filesystem::temp_directory_path() / "qrbench.XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  Measure(dir, int64_t{1} << 30, 16, 5);
  // Little leaves each record: the rewrite stages many records through its spare bytes before
  // the bytes freed behind it make room for direct steps (the worst case of its durability work).
  Measure(dir, int64_t{1} << 30, 62, 5);
  std::filesystem::remove_all(dir);
  return 0;
}
