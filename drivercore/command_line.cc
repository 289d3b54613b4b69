#include "drivercore/command_line.h"

#include "platform/process.h"
#include "platform/text.h"

namespace drv {

DriverArguments ParseDriverArguments(int argc, const char* const* argv) {
  DriverArguments a;
  if (argc > 1 && argv[1]) a.parameter = std::string(argv[1]).substr(0, kMaxParameter);
  size_t only = a.parameter.find("&only:");
  if (only != std::string::npos) {
    std::string list = a.parameter.substr(only + 6, kMaxOnlyList);
    a.parameter.resize(only);
    size_t start = 0;
    while (start < list.size()) {
      size_t comma = list.find(',', start == 0 ? 1 : start);
      std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (name.empty()) break;
      a.onlyList.push_back(name);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  if (plat::StartsWithNoCase(a.parameter, "/session")) a.parameter.clear();
  return a;
}

std::string SessionSuffix(int sessionIndex) {
  return sessionIndex == 0 ? std::string() : "_" + std::to_string(sessionIndex);
}

std::string ModuleVariableName(std::string_view programBaseName, int sessionIndex) {
  return std::string(programBaseName.substr(0, 22)) + SessionSuffix(sessionIndex);
}

std::string ModuleVariableName(int sessionIndex) { return ModuleVariableName(plat::ModuleBaseName(), sessionIndex); }

}  // namespace drv
