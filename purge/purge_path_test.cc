#include "purge/purge_path.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/test_temp_dir.h"
#include "purge/testing/cycle_generator.h"

extern char** environ;

namespace purge {
namespace {

using plat::testing::ReadBytes;
using plat::testing::TempDir;

std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

testing::GenSpec Recording() {
  testing::GenSpec s = testing::Channels(6, 2, 3);
  s.version = 1.1f;
  s.views = 2;
  s.logic = {{true, 0}, {true, 0}, {false, 2}};
  s.records = 5000;
  return s;
}

// Another process holding the file open with the given flags until the object goes.
class Holder {
 public:
  Holder(const std::string& path, int flags) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(release_[1]);
      const int fd = open(path.c_str(), flags);
      char c = fd >= 0 ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(release_[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    close(ready[0]);
  }
  ~Holder() {
    close(release_[1]);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
  int release_[2];
};

testing::GenSpec GrowingOldFile() {
  // Nothing leaves the records, while the 1.2 layout is wider: the file grows.
  testing::GenSpec s = testing::Channels(3, 2, 3);
  s.version = 0.0f;
  s.records141 = 50;
  return s;
}

TEST(PurgePath, PurgesInPlaceAndKeepsTheName) {
  for (const testing::GenSpec& spec : {Recording(), GrowingOldFile()}) {
    TempDir dir;
    const std::string path = dir.Write("run.cyc", Str(testing::InputBytes(spec)));
    EXPECT_EQ(PurgeFile(path), kPurged);
    EXPECT_EQ(ReadBytes(path), Str(testing::ExpectedBytes(spec)));
    EXPECT_FALSE(plat::FileExists(dir / "run.---"));
  }
}

TEST(PurgePath, FileOpenInAnotherProcessIsLeftAlone) {
  for (int flags : {O_WRONLY, O_RDWR | O_APPEND, O_RDONLY}) {
    TempDir dir;
    const std::string input = Str(testing::InputBytes(Recording()));
    const std::string path = dir.Write("run.cyc", input);
    {
      Holder other(path, flags);
      EXPECT_EQ(PurgeFile(path), kNotExclusive) << flags;
      EXPECT_EQ(ReadBytes(path), input);
    }
    EXPECT_EQ(PurgeFile(path), kPurged) << "once the other program has closed it";
  }
}

TEST(PurgePath, NotARecordingOrBeyondTheLimitsIsLeftAlone) {
  TempDir dir;
  const std::string text = dir.Write("notes.cyc", "not a recording at all\n");
  const std::string wide = dir.Write("wide.cyc", Str(testing::InputBytes(testing::Channels(140, 2, 5))));
  const std::string wideBytes = ReadBytes(wide);
  EXPECT_EQ(PurgeFile(text), kNotRecording);
  EXPECT_EQ(PurgeFile(wide), kNothingToPurge);
  EXPECT_EQ(PurgeFile(dir / "missing.cyc"), kNotRecording);
  EXPECT_EQ(ReadBytes(text), "not a recording at all\n");
  EXPECT_EQ(ReadBytes(wide), wideBytes);
  EXPECT_TRUE(IsCycleFile(wide));
  EXPECT_FALSE(IsCycleFile(text));
}

TEST(PurgePath, LinkIsNotFollowed) {
  TempDir dir;
  const std::string input = Str(testing::InputBytes(Recording()));
  const std::string target = dir.Write("target.bin", input);
  ASSERT_EQ(symlink(target.c_str(), (dir / "link.cyc").c_str()), 0);
  EXPECT_NE(PurgeFile(dir / "link.cyc"), kPurged);
  EXPECT_EQ(ReadBytes(target), input);
}

TEST(PurgePath, TakenQuarantineNameLeavesTheFileAlone) {
  TempDir dir;
  const std::string input = Str(testing::InputBytes(Recording()));
  const std::string path = dir.Write("run.cyc", input);
  dir.Write("run.---", "earlier crash");
  EXPECT_EQ(PurgeFile(path), kNothingToPurge);
  EXPECT_EQ(ReadBytes(path), input);
  EXPECT_EQ(ReadBytes(dir / "run.---"), "earlier crash");
}

// The file's times, set an hour back first so that any change to the file would show.
struct Times {
  timespec modified, changed;
  bool operator==(const Times& o) const {
    return modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};
Times TimesOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_mtim, st.st_ctim};
}
Times AgedTimes(const std::string& path) {
  timespec back[2];
  clock_gettime(CLOCK_REALTIME, &back[0]);
  back[0].tv_sec -= 3600;
  back[1] = back[0];
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), back, 0), 0);
  return TimesOf(path);
}

TEST(PurgePath, FilesLeftAloneKeepTheirTimes) {
  testing::GenSpec purged = Recording();
  purged.keep = 0;
  struct Case {
    const char* name;
    std::string bytes;
    bool takenDashName;
  };
  for (const Case& c : {Case{"purged.cyc", Str(testing::InputBytes(purged)), false},
                        Case{"wide.cyc", Str(testing::InputBytes(testing::Channels(140, 2, 5))), false},
                        Case{"text.cyc", "not a recording", false},
                        Case{"taken.cyc", Str(testing::InputBytes(Recording())), true},
                        Case{"growing.cyc", Str(testing::InputBytes(GrowingOldFile())), true}}) {
    TempDir dir;
    const std::string path = dir.Write(c.name, c.bytes);
    if (c.takenDashName) dir.Write(std::string(c.name, std::strlen(c.name) - 3) + "---", "x");
    const Times before = AgedTimes(path);
    EXPECT_NE(PurgeFile(path), kPurged) << c.name;
    EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
    EXPECT_TRUE(TimesOf(path) == before) << c.name;
  }
}

TEST(PurgePathDeathTest, CrashDuringTheRewriteLeavesTheFileUnderItsDashName) {
  TempDir dir;
  const std::string path = dir.Write("run.cyc", Str(testing::InputBytes(Recording())));
  // Killed after the first write of the records: no handler runs, the name alone tells.
  const auto killAfterFirstWrite = [pauses = 0]() mutable { if (++pauses == 2) raise(SIGKILL); };
  EXPECT_EXIT(PurgeFile(path, killAfterFirstWrite),
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_FALSE(plat::FileExists(path));
  EXPECT_TRUE(plat::FileExists(dir / "run.---"));
}

TEST(PurgePathDeathTest, CrashEndsWithTheSignalCodeAndTheDashName) {
  TempDir dir;
  const std::string input = Str(testing::InputBytes(Recording()));
  const std::string path = dir.Write("run.cyc", input);
  const auto crash = [&] {
    InstallPurgeCrashHandler();
    PurgeFile(path, [] { raise(SIGSEGV); });
  };
  EXPECT_EXIT(crash(), ::testing::ExitedWithCode(128 + SIGSEGV), "Purge: ");
  EXPECT_FALSE(plat::FileExists(path));
  EXPECT_EQ(ReadBytes(dir / "run.---"), input) << "crashed after the first read: nothing written";
}

TEST(PurgeAge, WholeDaysTruncated) {
  constexpr plat::FileTime kDay = 864000000000LL;
  const plat::FileTime now = 133000000000000000LL;
  EXPECT_EQ(AgeInDays(now, now - kDay * 299 / 10), 29);
  EXPECT_EQ(AgeInDays(now, now - kDay * 30), 30);
  EXPECT_EQ(AgeInDays(now, now), 0);
  EXPECT_EQ(AgeInDays(now, now + kDay / 2), 0);  // a clock set back: toward zero

  std::vector<plat::FileInfo> found(4);
  found[0] = {"a.cyc", plat::kAttrNormal, 0, 0, now - kDay * 299 / 10};
  found[1] = {"b.cyc", plat::kAttrNormal, 0, 0, now - kDay * 30};
  found[2] = {"c.cyc", plat::kAttrDirectory, 0, 0, now - kDay * 90};
  found[3] = {"d.cyc", plat::kAttrReadOnly, 0, 0, now - kDay * 31};
  EXPECT_EQ(OldEnough(found, now, 30), (std::vector<std::string>{"b.cyc", "d.cyc"}));
}

TEST(PurgeFolder, PurgesEveryMatchingFileWithTheFolderPrefix) {
  TempDir dir;
  for (const char* name : {"a.cyc", "B.CYC", "c.cyc.bak", "d.txt"}) dir.Write(name, "x");
  std::vector<std::string> asked;
  const auto record = [&](const std::string& p) { asked.push_back(p); return kNothingToPurge; };
  PurgeFolder(dir.path(), 0, plat::SystemTimeAsFileTime(), record);
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{dir / "B.CYC", dir / "a.cyc"}));
  asked.clear();
  PurgeFolder(dir.path() + "/", 1, plat::SystemTimeAsFileTime(), record);
  EXPECT_TRUE(asked.empty()) << "files made now are 0 days old";
}

// Runs the Purge program; its exit code, or -1. What it prints on stderr goes to stderrPath.
int RunPurge(const std::vector<std::string>& args, const std::string& stderrPath = "/dev/null") {
  std::vector<std::string> all = {QR_BIN_DIR "/Purge"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(PurgeProgram, PurgesTheFolder) {
  TempDir dir;
  const testing::GenSpec spec = Recording();
  testing::GenSpec done = Recording();
  done.keep = 0;
  const std::string input = Str(testing::InputBytes(spec));
  const std::string purged = Str(testing::InputBytes(done));
  dir.Write("one.cyc", input);
  dir.Write("two.CYC", input);
  dir.Write("done.cyc", purged);
  dir.Write("other.dat", input);
  dir.Write("text.cyc", "hello");

  EXPECT_EQ(RunPurge({dir.path() + "/"}), 0);            // wrong argument count
  EXPECT_EQ(RunPurge({dir.path() + "/", "1", "x"}), 0);  // wrong argument count
  EXPECT_EQ(RunPurge({dir.path() + "/", "ten"}), 2);
  EXPECT_EQ(RunPurge({dir.path() + "/", "-1"}), 2);
  EXPECT_EQ(RunPurge({dir.path() + "/", "1"}), 0);  // nothing is a day old yet
  EXPECT_EQ(ReadBytes(dir / "one.cyc"), input);

  EXPECT_EQ(RunPurge({dir.path() + "/", "0"}), 0);
  const std::string expected = Str(testing::ExpectedBytes(spec));
  EXPECT_EQ(ReadBytes(dir / "one.cyc"), expected);
  EXPECT_EQ(ReadBytes(dir / "two.CYC"), expected);
  EXPECT_EQ(ReadBytes(dir / "done.cyc"), purged);
  EXPECT_EQ(ReadBytes(dir / "other.dat"), input);
  EXPECT_EQ(ReadBytes(dir / "text.cyc"), "hello");
  EXPECT_EQ(RunPurge({"--help"}), 0);
}

TEST(PurgeProgram, FolderThatCannotBeReadIsToldOnStderr) {
  TempDir dir;
  const std::string err = dir / "stderr";
  const std::string file = dir.Write("plain", "x");
  for (const std::string& folder : {dir / "missing/", file + "/"}) {
    EXPECT_EQ(RunPurge({folder, "0"}, err), 0) << folder;
    const std::string said = ReadBytes(err);
    EXPECT_EQ(said.find("Purge: cannot read the folder " + folder + ": "), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  EXPECT_EQ(RunPurge({dir.path() + "/", "0"}, err), 0);
  EXPECT_EQ(ReadBytes(err), "") << "a readable folder: nothing to say";
}

TEST(PurgeProgram, InterruptedFileWithoutJournalIsLeftAndTold) {
  TempDir dir;
  const std::string input = Str(testing::InputBytes(Recording()));
  dir.Write("old.---", input);
  const std::string err = dir / "stderr.txt";
  EXPECT_EQ(RunPurge({dir.path() + "/", "0"}, err), 0);
  EXPECT_EQ(ReadBytes(dir / "old.---"), input);
  EXPECT_EQ(ReadBytes(err),
            "Purge: " + dir.path() + "/old.---: interrupted purge without its journal; left as it is\n");
}

TEST(PurgeFolder, FilesSkippedForWantOfLeasesAreToldOneLineEach) {
  TempDir dir;
  for (const char* name : {"a.cyc", "b.cyc", "c.cyc"}) dir.Write(name, "x");
  std::vector<std::string> said;
  const auto purgeFile = [&](const std::string& p) {
    if (p == dir / "b.cyc") return kNotExclusive;  // open elsewhere: skipped in silence
    return kLeasesUnsupported;
  };
  PurgeFolder(dir.path(), 0, plat::SystemTimeAsFileTime(), purgeFile,
              [](const std::string&) { return kNothingToPurge; },
              [&](const std::string& line) { said.push_back(line); });
  std::sort(said.begin(), said.end());
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "Purge: " + (dir / "a.cyc") +
                         ": skipped: its file system cannot lease files, so Purge cannot hold it "
                         "exclusively");
  EXPECT_EQ(said[1].rfind("Purge: " + (dir / "c.cyc") + ": skipped: ", 0), 0u);
  EXPECT_EQ(SkipMessage("x.cyc", kNothingToPurge), "");
  EXPECT_EQ(SkipMessage("x.cyc", kNotRecording), "");
}

TEST(PurgePath, InterruptedPurgeIsFinishedFromItsJournal) {
  TempDir dir;
  const testing::GenSpec spec = Recording();
  const std::string path = dir.Write("run.CYC", Str(testing::InputBytes(spec)));
  const auto killAfterFirstWrite = [pauses = 0]() mutable { if (++pauses == 2) raise(SIGKILL); };
  EXPECT_EXIT(PurgeFile(path, killAfterFirstWrite), ::testing::KilledBySignal(SIGKILL), "");
  ASSERT_TRUE(plat::FileExists(dir / "run.---.journal"));
  EXPECT_EQ(ResumePurge(dir / "run.---"), kPurged);
  EXPECT_EQ(ReadBytes(path), Str(testing::ExpectedBytes(spec))) << "its own name, .CYC, back";
  EXPECT_FALSE(plat::FileExists(dir / "run.---"));
  EXPECT_FALSE(plat::FileExists(dir / "run.---.journal"));
}

TEST(PurgePath, StaleJournalBesideAWholeFileIsRemoved) {
  TempDir dir;
  const testing::GenSpec spec = Recording();
  const std::string path = dir.Write("run.cyc", Str(testing::InputBytes(spec)));
  dir.Write("run.---.journal", "left by a purge that never renamed its file");
  EXPECT_EQ(PurgeFile(path), kPurged);
  EXPECT_EQ(ReadBytes(path), Str(testing::ExpectedBytes(spec)));
  EXPECT_FALSE(plat::FileExists(dir / "run.---.journal"));
}

}  // namespace
}  // namespace purge
