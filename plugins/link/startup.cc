#include "plugins/link/startup.h"

#include <cstdio>
#include <cstring>

namespace plugins {

int RunPlugIn(const std::string& libraryPath, int readSize, const DialogMaker& make) {
  std::unique_ptr<ui::ResourceModule> module = ui::ResourceModule::LoadOrExit(libraryPath);
  std::unique_ptr<ExchangeVar> var = OpenEditorVariable();
  PlugInLink link(*var, readSize);
  std::unique_ptr<ui::Dialog> dialog = make(*module, link);
  dialog->Execute();
  dialog.reset();
  return 0;
}

bool AnswerHelp(int argc, char** argv, const char* usage) {
  if (argc != 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0)) return false;
  std::fputs(usage, stdout);
  return true;
}

}  // namespace plugins
