// A real Purge, slowed down, killed with SIGKILL at several moments of its rewrite (after the
// rename, amid the records of each kind of step, just after the cut, just after the name comes
// back), then run again normally: the recording must be byte for byte the purged one, with nothing
// left beside.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "purge/testing/cycle_generator.h"

extern char** environ;

namespace purge {
namespace {

// stat only: opening the file would break the purge's lease on it.
int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}
int64_t ModifiedNs(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec : -1;
}

pid_t StartPurge(const std::string& folder, const char* pauseMs) {
  std::string prog = QR_BIN_DIR "/Purge", dir = folder + "/", days = "0";
  char* argv[] = {prog.data(), dir.data(), days.data(), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string("QR_PURGE_PAUSE_MS=") + pauseMs);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()), 0);
  return pid;
}

// Waits for the process to end; its exit status.
int Reap(pid_t pid) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return status;
}

testing::GenSpec Large() {
  // 66 values a record, 64 kept: about 5 MB of records, about twenty chunks, moved in steps of
  // every kind (staged, put in place from the staging slot, moved directly).
  testing::GenSpec s = testing::Channels(64, 4, 62);
  s.views = 2;
  s.logic.resize(20);
  for (int i = 18; i < 20; ++i) s.logic[i] = {false, 3};
  s.records = 40000;
  return s;
}

struct Moment {
  const char* name;
  // Polled while the purge runs; true: kill it now.
  std::function<bool(const plat::testing::TempDir&)> now;
};

// True once the "---" file has been seen written n times (the purge pauses after each write).
std::function<bool(const plat::testing::TempDir&)> AfterWrites(int n) {
  return [n, seen = 0, last = int64_t{-1}](const plat::testing::TempDir& d) mutable {
    const int64_t t = ModifiedNs(d / "run.---");
    if (t >= 0 && last >= 0 && t != last) ++seen;
    if (t >= 0) last = t;
    return seen >= n;
  };
}

TEST(PurgeKill, KilledAtAnyMomentTheNextRunFinishesIt) {
  const testing::GenSpec spec = Large();
  const std::vector<uint8_t> expectedBytes = testing::ExpectedBytes(spec);
  const std::string expected(expectedBytes.begin(), expectedBytes.end());

  const int64_t purgedSize = static_cast<int64_t>(expected.size());
  const std::vector<Moment> moments = {
      {"just renamed", [](const auto& d) { return SizeOf(d / "run.---") >= 0; }},
      {"amid the first staging", AfterWrites(1)},
      {"later in the first staging", AfterWrites(10)},
      {"putting the staged records in place", AfterWrites(25)},
      {"near the end of the records", AfterWrites(40)},
      {"just cut", [&](const auto& d) { return SizeOf(d / "run.---") == purgedSize; }},
      {"name back, journal still there",
       [](const auto& d) { return SizeOf(d / "run.cyc") >= 0 && SizeOf(d / "run.---.journal") >= 0; }},
  };
  for (const Moment& m : moments) {
    plat::testing::TempDir dir;
    ASSERT_TRUE(testing::WriteInputFile(spec, dir / "run.cyc"));
    const pid_t pid = StartPurge(dir.path(), "20");
    bool killed = false;
    int status = 0;
    while (!killed && waitpid(pid, &status, WNOHANG) == 0) {
      if (m.now(dir))
        killed = kill(pid, SIGKILL) == 0;
      else
        usleep(200);
    }
    if (killed)
      EXPECT_TRUE(WIFSIGNALED(Reap(pid))) << m.name << ": ended before the kill";
    else
      ADD_FAILURE() << m.name << ": the purge ended before that moment came";
    EXPECT_GE(SizeOf(dir / "run.---.journal"), 0) << m.name << ": killed with nothing to finish";

    ASSERT_EQ(Reap(StartPurge(dir.path(), "0")), 0) << m.name;
    EXPECT_TRUE(plat::testing::ReadBytes(dir / "run.cyc") == expected) << m.name;
    EXPECT_LT(SizeOf(dir / "run.---"), 0) << m.name;
    EXPECT_LT(SizeOf(dir / "run.---.journal"), 0) << m.name;
  }
}

}  // namespace
}  // namespace purge
