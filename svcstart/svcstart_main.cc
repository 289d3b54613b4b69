// Svcstart: brings the equipment's dashboard up on the PC's display at boot, as the systemd
// service tervane.service.
#include <cstdio>
#include <cstring>

#include "svcstart/service.h"
#include "svcstart/system_host.h"

namespace {

const char kUsage[] =
    "Usage: Svcstart\n"
    "Run by systemd as tervane.service (Type=notify). Shows a 5.5 s countdown on $DISPLAY, then\n"
    "starts the command line [Run] App of Svcstart.ini beside this program (empty: the first\n"
    "line of Svcstart.inf, used once and deleted, else Dashpan.exe beside it), starts it again\n"
    "after 3 s and a new countdown whenever it ends with exit code 88, then starts onboard.\n"
    "When the program cannot be started it runs 'systemctl disable tervane.service'.\n"
    "Exit codes: 0 normal end, 1 systemd or the display refused a step, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    bool help = !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h");
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  svcstart::SystemHost host;
  return svcstart::RunService(host);
}
