// Purge of a 1 GiB recording beside `cp` and `cp` + fdatasync of the same file, in the same run,
// the same number of runs each, alternated (the order turns each round). cp is the plain floor
// (it reads the file once and writes it once; the purge reads it once and rewrites only what it
// keeps, in place); cp + fdatasync is the fair one, since the purge syncs what it wrote before
// the file gets its name back (and its journal, folder syncs and the cut at the end are part of
// its figure). Each run starts with the recording freshly written and in the page cache. Prints
// the median, min and max wall time of each, CPU time and peak memory, then the median ratios.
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

void PrintRuns(const Contender& c, double bytes) {
  std::vector<double> t;
  long rss = 0;
  double cpu = 0;
  for (const Run& r : c.runs) {
    if (r.seconds < 0) {
      std::printf("%-18s failed\n", c.name);
      return;
    }
    t.push_back(r.seconds);
    rss = std::max(rss, r.maxRssKb);
    cpu += r.cpuSeconds / static_cast<double>(c.runs.size());
  }
  std::sort(t.begin(), t.end());
  const double median = bench::Median(t);
  std::printf("%-18s median %7.3f s (min %.3f, max %.3f) %6.0f MiB/s  cpu %6.3f s  peak RSS %6ld KiB\n",
              c.name, median, t.front(), t.back(), bytes / (1 << 20) / median, cpu, rss);
}

double Median(const Contender& c) {
  std::vector<double> t;
  for (const Run& r : c.runs) t.push_back(r.seconds);
  return bench::Median(t);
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
    for (size_t k = 0; k < all.size(); ++k) {
      Contender& c = all[(k + static_cast<size_t>(round)) % all.size()];
      fresh();
      c.runs.push_back(c.run());
    }
  for (const Contender& c : all) PrintRuns(c, size);
  std::printf("%-18s %.0f MiB\n", "purged file", static_cast<double>(purgedBytes) / (1 << 20));
  std::printf("ratio Purge / cp             %.2f (median of %d runs each)\n", Median(all[2]) / Median(all[0]),
              rounds);
  std::printf("ratio Purge / cp + fdatasync %.2f (goal: at most 1.0)\n", Median(all[2]) / Median(all[1]));
  std::filesystem::remove_all(work);
  std::filesystem::remove(copy);
  std::filesystem::remove(master);
}

}  // namespace

int main() {
  std::string dir = (std::filesystem::temp_directory_path() / "qrbench.XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  Measure(dir, int64_t{1} << 30, 16, 5);
  // Little leaves each record: the rewrite stages many chunks through its journal before the
  // bytes freed behind it make room for direct steps (the worst case of its durability work).
  Measure(dir, int64_t{1} << 30, 62, 3);
  std::filesystem::remove_all(dir);
  return 0;
}
