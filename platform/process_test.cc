#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace plat {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// This test program doubles as the child: with QR_PROCESS_CHILD set it does what that says
// before any test runs. "report:<file>" writes its folder, arguments, one inherited variable
// and its open descriptors beyond 2; "exit:<n>" ends with n; "sleep" waits to be killed.
int ChildMain(const std::string& mode) {
  if (mode.rfind("exit:", 0) == 0) return std::atoi(mode.c_str() + 5);
  if (mode == "sleep") {
    for (;;) pause();
  }
  std::string fds;  // listed before the report itself is opened
  if (DIR* d = opendir("/proc/self/fd")) {
    while (const dirent* e = readdir(d))
      if (std::atoi(e->d_name) > 2 && std::atoi(e->d_name) != dirfd(d))
        fds += "fd=" + std::string(e->d_name) + "\n";
    closedir(d);
  }
  std::ofstream out(mode.substr(7), std::ios::binary);
  char cwd[PATH_MAX] = "";
  out << "cwd=" << (getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
  std::string cmdline = ReadBytes("/proc/self/cmdline");
  size_t first = cmdline.find('\0');
  for (size_t i = first + 1; i < cmdline.size();) {
    size_t end = cmdline.find('\0', i);
    out << "arg=" << cmdline.substr(i, end - i) << "\n";
    i = end + 1;
  }
  const char* mark = std::getenv("QR_PROCESS_MARK");
  out << "env=" << (mark ? mark : "") << "\n" << fds;
  return 0;
}

[[maybe_unused]] const int kChild = [] {
  if (const char* m = std::getenv("QR_PROCESS_CHILD")) _exit(ChildMain(m));
  return 0;
}();

// Starts this program as a child in the given mode.
Process StartChild(const std::string& mode, const std::string& args = "", const std::string& dir = "",
                   bool inherit = false) {
  setenv("QR_PROCESS_CHILD", mode.c_str(), 1);
  Process p = StartProcess("\"" + ModuleFileName() + "\" " + args, dir, inherit);
  unsetenv("QR_PROCESS_CHILD");
  return p;
}

TEST(ProcessTest, CommandLineSplitsByWindowsRules) {
  using V = std::vector<std::string>;
  struct Case {
    const char* line;
    V argv;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a \t b  ", {"", "prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" a", {"C:\\Program Files\\x.exe", "a"}},
      {"\"C:\\dir\\\"x", {"C:\\dir\\", "x"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog a\\b\\c", {"prog", "a\\b\\c"}},
      {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},
      {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
      {"prog \"a\\\\\"", {"prog", "a\\"}},
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},
      {"prog \"a\"\"b c\"", {"prog", "a\"b", "c"}},
      {"prog \"a\"\"\"b c\"", {"prog", "a\"b c"}},
      {"prog \"\" x", {"prog", "", "x"}},
      {"prog a\"\"b", {"prog", "ab"}},
      {"prog \"\"\"", {"prog", "\""}},
      {"C:\\Q\\dashpan.exe \"C:\\Q\\Data\" \"/connect=PC1\" /w /session=2 /lg=FR",
       {"C:\\Q\\dashpan.exe", "C:\\Q\\Data", "/connect=PC1", "/w", "/session=2", "/lg=FR"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLineToArgv(c.line), c.argv) << c.line;
}

TEST(ProcessTest, ChildGetsArgumentsFolderAndEnvironment) {
  TempDir d;
  std::string report = d / "report.txt";
  setenv("QR_PROCESS_MARK", "inherited", 1);
  Process p = StartChild("report:" + report, "one \"two words\" a\\\\\"b c\" 'q'", d.path());
  unsetenv("QR_PROCESS_MARK");
  ASSERT_TRUE(p.Valid());
  ASSERT_TRUE(p.Wait(10000));
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(ReadBytes(report),
            "cwd=" + d.path() + "\narg=one\narg=two words\narg=a\\b c\narg='q'\nenv=inherited\n");
}

TEST(ProcessTest, DescriptorsPassOnlyWhenAsked) {
  TempDir d;
  int fd = open(d.Write("open.txt", "x").c_str(), O_RDONLY);  // inheritable on purpose
  ASSERT_GE(fd, 3);
  std::string expected = "fd=" + std::to_string(fd) + "\n";
  Process closed = StartChild("report:" + d / "closed.txt");
  Process inherited = StartChild("report:" + d / "inherited.txt", "", "", true);
  ASSERT_TRUE(closed.Wait(10000) && inherited.Wait(10000));
  close(fd);
  EXPECT_EQ(ReadBytes(d / "closed.txt").find(expected), std::string::npos);
  EXPECT_NE(ReadBytes(d / "inherited.txt").find(expected), std::string::npos);
}

TEST(ProcessTest, ExitCodeWaitAndKill) {
  Process done = StartChild("exit:42");
  ASSERT_TRUE(done.Wait(10000));
  EXPECT_FALSE(done.StillRunning());
  EXPECT_EQ(done.ExitCode(), 42);

  Process sleeper = StartChild("sleep");
  ASSERT_TRUE(sleeper.Valid());
  EXPECT_TRUE(sleeper.StillRunning());
  EXPECT_EQ(sleeper.ExitCode(), kStillActive);
  EXPECT_FALSE(sleeper.Wait(50));
  EXPECT_TRUE(sleeper.Kill());
  EXPECT_EQ(sleeper.ExitCode(), 128 + 9);
  EXPECT_FALSE(sleeper.Kill());
}

TEST(ProcessTest, ProgramFoundWithoutExeAndCase) {
  TempDir d;
  ASSERT_EQ(symlink(ModuleFileName().c_str(), (d / "Childprog").c_str()), 0);
  setenv("QR_PROCESS_CHILD", "exit:5", 1);
  Process p = StartProcess(d.path() + "\\childprog.exe");
  unsetenv("QR_PROCESS_CHILD");
  ASSERT_TRUE(p.Valid());
  ASSERT_TRUE(p.Wait(10000));
  EXPECT_EQ(p.ExitCode(), 5);
  EXPECT_FALSE(StartProcess(d / "absent.exe").Valid());
  EXPECT_FALSE(StartProcess("").Valid());
  EXPECT_FALSE(StartChild("exit:0", "", d / "no-such-folder").Valid());
}

// As CreateProcess without an application name: the command lines built from folders that
// hold blanks leave the program path unquoted.
TEST(ProcessTest, AnUnquotedProgramPathWithBlanksIsTriedPieceByPiece) {
  TempDir d;
  ASSERT_EQ(mkdir((d / "Quorrel Lab").c_str(), 0700), 0);
  ASSERT_EQ(symlink(ModuleFileName().c_str(), (d / "Quorrel Lab/Dashpan").c_str()), 0);
  std::string report = d / "report.txt";
  setenv("QR_PROCESS_CHILD", ("report:" + report).c_str(), 1);
  Process p = StartProcess(d.path() + "\\Quorrel Lab\\dashpan.exe /w  \"x y\"");
  unsetenv("QR_PROCESS_CHILD");
  ASSERT_TRUE(p.Valid());
  ASSERT_TRUE(p.Wait(10000));
  EXPECT_NE(ReadBytes(report).find("\narg=/w\narg=x y\nenv="), std::string::npos) << ReadBytes(report);
  EXPECT_FALSE(StartProcess(d.path() + "\\Quorrel Lab\\absent.exe /w").Valid());
  EXPECT_FALSE(StartProcess("\"" + d.path() + "/Quorrel\" Lab/Dashpan").Valid())
      << "quoted: taken as written";
}

TEST(ProcessTest, OwnFileName) {
  EXPECT_EQ(ModuleBaseName(), "platform_tests");
  EXPECT_EQ(ModuleDirectory() + "platform_tests", ModuleFileName());
  EXPECT_TRUE(FileExists(ModuleFileName()));
}

}  // namespace
}  // namespace plat
