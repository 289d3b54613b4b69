#include "platform/process.h"
#include "plugins/link/startup.h"
#include "plugins/shockedit/shockedit_dialog.h"

int main(int argc, char** argv) {
  if (plugins::AnswerHelp(argc, argv,
                          "Usage: Shockedit\n"
                          "The program editor's plug-in for hot/cold chamber thermal-shock tests. The editor\n"
                          "starts it after creating the text variable Prog_PlugIn; without that variable it\n"
                          "ends at once (exit code 0). Its dialog comes from ShockresXX.dll beside it, XX the\n"
                          "user's language, else EN, else FR; with none of them it shows \"Missing file\"\n"
                          "and ends with exit code 16. Arguments are ignored.\n"))
    return 0;
  return shockedit::Run(plat::ModuleDirectory());
}
