// Raredurodav: the supervisor of a site's equipment. No main window: it mirrors each
// equipment's chosen variables under a prefix, forwards local changes back and runs the
// commands other programs write into the equipment command variables.

#include <cstdio>
#include <cstring>
#include <string>

#include "chanmgr/chanmgr.h"
#include "gateway/link.h"
#include "platform/instance.h"
#include "platform/named_event.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/thread_queue.h"
#include "platform/threads.h"
#include "supervisor/supervisor.h"
#include "supervisor/windows.h"

namespace {

const char kUsage[] =
    "Usage: Raredurodav        supervise the site's equipment (runs until \"CloseAll\" changes)\n"
    "\n"
    "Settings: %s%s (read once at start):\n"
    "  [General]   ModeDyn=1 (0: the equipment of the [EquipN] sections), HighQualBitmaps=1,\n"
    "              NetOptimize=1, LocalSystem=1\n"
    "  [Groupes]   NameGroup1..16, NameProvider1..16: the network containers that discovery walks\n"
    "  [VarCommon] var1..var96: the variables mirrored for every equipment\n"
    "  [Equip1]... pc=COMPUTER, prefix=ABCD, var1..var96 (static mode)\n"
    "  [Network]   GROUP=PC1, PC2 ...: the computers of each group\n"
    "  [Shares]    Root=/mnt/quorrel (\\\\PC\\SHARE\\rest is Root/PC/SHARE/rest), PC\\SHARE=/path\n"
    "Log-on to the equipment PCs: the gateway transport's credential pairs, tried in order, in\n"
    "  %s/pipe_credentials\n"
    "(readable by its owner only; add a pair with: Linknet --add-login USER).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(kUsage, GetPath(0), supervisor::kSettingsFile, plat::PipeConfigDir().c_str());
    return 0;
  }
  plat::SetProcessAffinityMask(1);
  supervisor::EnterProgramDirectory();
  char eventName[64];
  plat::NamedEvent tick = plat::NamedEvent::Open(GetEventString(501, eventName));
  if (!tick.Valid()) {
    std::fprintf(stderr, "Raredurodav: no variable manager runs for instance \"%s\" (start chanmgrd first)\n",
                 plat::InstanceName().c_str());
    plat::ExitProcess(1);
  }
  plat::EnsureMessageQueue();
  uint32_t mainThread = plat::GetCurrentThreadId();

  std::unique_ptr<gateway::Connector> connector = gateway::PipeConnector(supervisor::kListReplyBuffer);
  std::unique_ptr<supervisor::Desktop> desktop = supervisor::RealDesktop();
  std::string settingsFile = std::string(GetPath(0)) + supervisor::kSettingsFile;
  supervisor::Settings settings = supervisor::LoadSettingsFile(settingsFile);
  supervisor::Browser browser;
  browser.Add(supervisor::ConfiguredProvider(settingsFile));
  supervisor::Supervisor sv(std::move(settings),
                            {connector.get(), &browser, desktop.get(), &plat::SystemClock()});
  sv.askMessage = supervisor::AskMessage;
  sv.errorBox = supervisor::ShowErrorBox;
  sv.Start(mainThread);

  plat::StartThread([&sv] { sv.ScanThread(); });
  plat::StartThread([&sv, &tick] {
    while (tick.Wait() == plat::WaitResult::Signaled) sv.PollTick();
    SetError("the variable manager ended", true);
    plat::ExitProcess(1);
  });

  sv.OpenLoopVariables();
  plat::Msg m;
  while (plat::GetMessage(&m) > 0) {
    int code = sv.Dispatch(m);
    if (code != supervisor::kKeepRunning) plat::ExitProcess(code);
  }
  plat::ExitProcess(0);
}
