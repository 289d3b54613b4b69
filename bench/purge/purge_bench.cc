// Purge of a 1 GiB recording beside cp of the same file, in the same run: cp is the floor (it
// reads the file once and writes it once; the purge reads it once and rewrites only what it
// keeps, in place). Prints wall time and peak memory of each; the purge's figure includes the
// fdatasync it does before giving the file its name back, so cp + fdatasync is printed too, and
// the cut at the end frees most of the file's blocks, which a file system mounted with
// "discard" makes wait for the device: the cpu column shows the work apart from such waits.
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
#include <string>
#include <vector>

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

void Print(const char* what, const Run& r, double bytes) {
  if (r.seconds < 0) {
    std::printf("%-24s failed\n", what);
    return;
  }
  std::printf("%-24s %7.3f s  %6.0f MiB/s  cpu %6.3f s  peak RSS %6ld KiB\n", what, r.seconds,
              bytes / (1 << 20) / r.seconds, r.cpuSeconds, r.maxRssKb);
}

// 64 sampled channels (16 kept), 4 channels with items, 20 logic channels (18 sampled, kept):
// a record is 66 values (132 bytes) and keeps 16 + 2.
purge::testing::GenSpec Spec(int64_t fileBytes) {
  purge::testing::GenSpec s = purge::testing::Channels(64, 4, 16);
  s.views = 4;
  s.logic.resize(20);
  for (int i = 18; i < 20; ++i) s.logic[i] = {false, 3};
  s.records = fileBytes / (2 * 66);
  return s;
}

void Measure(const std::string& dir, int64_t bytes) {
  const std::string cyc = dir + "/run.cyc", copy = dir + "/copy.bin";
  const purge::testing::GenSpec spec = Spec(bytes);
  if (!purge::testing::WriteInputFile(spec, cyc) || !SyncFile(cyc)) {
    std::printf("could not write %s\n", cyc.c_str());
    return;
  }
  const double size = static_cast<double>(std::filesystem::file_size(cyc));
  std::printf("recording of %.0f MiB: %lld records of 66 values, keeps 16 + 2 logic words\n",
              size / (1 << 20), static_cast<long long>(spec.records));
  Spawn({"/bin/cat", cyc});  // the three runs below start with the file in the page cache
  Run cp;
  for (int i = 0; i < 2; ++i) {  // best of two: the first copy of a run is often disturbed
    const Run r = Spawn({"/bin/cp", cyc, copy});
    if (cp.seconds < 0 || (r.seconds >= 0 && r.seconds < cp.seconds)) cp = r;
    std::filesystem::remove(copy);
  }
  Print("cp (best of 2)", cp, size);
  const auto t0 = std::chrono::steady_clock::now();
  Run cpSync = Spawn({"/bin/cp", cyc, copy});
  SyncFile(copy);
  cpSync.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Print("cp + fdatasync", cpSync, size);
  std::filesystem::remove(copy);
  Print("Purge (with fdatasync)", Spawn({QR_BIN_DIR "/Purge", dir + "/", "0"}), size);
  std::printf("%-24s %.0f MiB\n", "purged file", static_cast<double>(std::filesystem::file_size(cyc)) / (1 << 20));
  std::filesystem::remove(cyc);
}

}  // namespace

int main() {
  std::string dir = (std::filesystem::temp_directory_path() / "qrbench.XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  for (int64_t mib : {256, 1024}) Measure(dir, mib << 20);
  std::filesystem::remove_all(dir);
  return 0;
}
