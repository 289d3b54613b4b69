// Linknet LINKNET=COMPUTER: mirrors the variables of COMPUTER on this PC and keeps them in step.
#include <string>

#include "chanmgr/chanmgr.h"
#include "gateway/admin.h"
#include "gateway/linknet/linknet.h"

int main(int argc, char** argv) {
  std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h" || first == "--add-login" || first == "--trust")
    return gateway::AdminMain(argc, argv, gateway::AdminRole::Client);
  // The command line as the system would give it whole, program path included.
  std::string line;
  for (int i = 0; i < argc; ++i) line += (i ? " " : "") + std::string(argv[i]);
  bool french = linknet::IsFrench(GetLang());
  std::string remote = linknet::RemoteFromCommandLine(line);
  if (remote.empty())
    linknet::ShowBoxAndExit(linknet::MessageText(linknet::Text::NoRemote, french), "", linknet::kExitDone);
  linknet::Run(remote, french);
}
