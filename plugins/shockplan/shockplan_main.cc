#include "platform/process.h"
#include "plugins/link/startup.h"
#include "plugins/shockplan/shockplan_dialog.h"

int main(int argc, char** argv) {
  if (plugins::AnswerHelp(argc, argv,
                          "Usage: Shockplan\n"
                          "The program editor's plug-in for three-chamber thermal-shock tests. The editor\n"
                          "starts it after creating the text variable Prog_PlugIn; without that variable it\n"
                          "ends at once (exit code 0). Its dialog comes from Shockplan_FR.dll beside it.\n"
                          "Arguments are ignored. Exit code 0.\n"))
    return 0;
  return shockplan::Run(plat::ModuleDirectory());
}
