#include <cstring>

#include "gateway/linknet/linknet.h"
#include "platform/codepage.h"

namespace linknet {

std::string RemoteFromCommandLine(const std::string& line) {
  std::string remote;
  size_t at = line.find("LINKNET=");
  if (at != std::string::npos) {
    size_t from = at + 8;
    size_t end = line.find(" /", from);
    remote = line.substr(from, end == std::string::npos ? std::string::npos : end - from);
  } else if ((at = line.find("\\\\")) != std::string::npos) {
    size_t from = at + 2;
    size_t end = line.find('\\', from);
    remote = line.substr(from, end == std::string::npos ? std::string::npos : end - from);
  }
  return remote.substr(0, kMaxRemoteName);
}

const char* MessageText(Text t, bool french) {
  // French identifiers 100 to 104, English 200 to 204.
  static const char* const kFrench[] = {
      "Ordinateur distant non d\xe9"
      "fini.\nUtiliser le param\xe8tre LINKNET=nomordinateur",
      "Environnement Quorrel-Systeme non initialis\xe9",
      ": La communication ne peut \xeatre \xe9tablie",
      ": Pas de r\xe9ponse",
      ": La liaison est interrompue",
  };
  static const char* const kEnglish[] = {
      "Remote computer undefined.\nUse LINKNET=ComputerName parameter",
      "Quorrel-System environment not initialized",
      ": can't establish communication",
      ": No response",
      ": connection is lost",
  };
  return (french ? kFrench : kEnglish)[int(t)];
}

bool IsFrench(const char* lang) { return lang && plat::Cp1252EqualNoCase(lang, "fr"); }

bool IsCommandName(const char* name) {
  return strnlen(name, 25) == 12 && std::strcmp(name + 4, ".Command") == 0;
}

}  // namespace linknet
