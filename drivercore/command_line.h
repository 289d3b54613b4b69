// The driver's one command-line argument: the parameter string, optionally followed by
// "&only:" and a comma-separated list of channel names; "/session..." means no parameter.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace drv {

constexpr size_t kMaxParameter = 799;
constexpr size_t kMaxOnlyList = 511;

struct DriverArguments {
  std::string parameter;
  std::vector<std::string> onlyList;  // empty: every channel
};

// argv[1] (no argument: empty), cut to 799 characters; the text after the first "&only:"
// (case-sensitive) becomes the list, cut to 511 characters. The list ends at its first empty
// name ("A,,B" selects A only), and a comma in first place belongs to the first name.
DriverArguments ParseDriverArguments(int argc, const char* const* argv);

// SessionSuffix(0) is empty, SessionSuffix(2) "_2".
std::string SessionSuffix(int sessionIndex);

// The program's base name cut to 22 characters, then the session suffix.
std::string ModuleVariableName(std::string_view programBaseName, int sessionIndex);
// The same for the running program (its file name without folder and extension).
std::string ModuleVariableName(int sessionIndex);

}  // namespace drv
