// The simulator programs' command lines as a user meets them: --help tells the usage and ends
// with 0 at once; a bad option ends with 2.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/child_process.h"

namespace {

using plat::testing::ChildProcess;

struct Case {
  const char* program;
  const char* badOptions;  // words apart by blanks
};

constexpr Case kCases[] = {
    {"hygrosim", "--fault loud"},  {"hygrosim", "--com 0"},          {"multilogsim", "--channel Z=5"},
    {"multilogsim", "--delay"},    {"tempchecksim", "--sensors 16"}, {"tempchecksim", "--bogus 1"},
    {"sondexsim", "--fault loud"}, {"sondexsim", "--period 0"},      {"probebussim", "--probes 0-40"},
    {"probebussim", "--slow 3"},   {"linesim", "--eol x"},           {"linesim", "--answer A"},
    {"emulclient", "--bogus"},
};

std::vector<std::string> Argv(const Case& c, const std::string& options) {
  std::vector<std::string> argv = {std::string(QR_BIN_DIR "/") + c.program};
  std::istringstream words(options);
  for (std::string w; words >> w;) argv.push_back(w);
  return argv;
}

TEST(SimulatorPrograms, HelpTellsTheUsageAndEndsWithZero) {
  for (const Case& c : kCases) {
    ChildProcess help(Argv(c, "--help"));
    EXPECT_EQ(help.ReadLine().rfind(std::string("Usage: ") + c.program + " ", 0), 0u) << c.program;
    EXPECT_EQ(help.Wait(10000), 0) << c.program;
  }
}

TEST(SimulatorPrograms, ABadOptionEndsWithTwo) {
  for (const Case& c : kCases) {
    ChildProcess bad(Argv(c, c.badOptions), false, ChildProcess::Output::Discard);
    EXPECT_EQ(bad.Wait(10000), 2) << c.program << " " << c.badOptions;
  }
}

}  // namespace
