#include "tunereg/tunereg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "chanmgr/chanmgr.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tunereg/engine_signal.h"
#include "tunereg/tunereg_dialog.h"
#include "ui/message_box.h"

namespace tunereg {
namespace {

constexpr char kUsage[] =
    "Usage: Tunereg NAME\n"
    "Retunes the regulation NAME with two sliders: the file NAME.regul of the regulation folder\n"
    "(GetPath(2) of the variable manager). Each slider offers a ladder of tunereg.ini (looked\n"
    "for in the settings folder, GetPath(0), then beside the program): [Action] Action1..16 =\n"
    "low/high action coefficients, [Speed] Speed1..16 = low/high regulation times in seconds.\n"
    "OK writes cka_min, cka_max, cka_Approche, TReg_min and TReg_max into NAME.regul and has the\n"
    "regulation script compiled again (Compile_Script = 1, or under a supervisor a newer\n"
    "Script.conf); Cancel changes nothing. Without NAME it ends at once. Exit code 0.\n";

void StopBox(const std::string& text) {
  ui::MessageBox(nullptr, text, "Tunereg.exe", ui::mb::IconStop | ui::mb::Topmost);
}

std::string TableFilePath() {
  std::string inSettings = std::string(GetPath(0)) + "tunereg.ini";
  auto info = plat::GetFileInfo(inSettings);
  if (info && !info->IsDirectory()) return inSettings;
  return plat::ModuleDirectory() + "tunereg.ini";
}

}  // namespace

int RunTunereg(int argc, char** argv) {
  if (argc < 2) return 0;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  plat::SetCurrentDirectory(plat::ModuleDirectory());
  Tuning t;
  t.regulFolder = GetPath(2);
  std::optional<std::string> regul = RegulFilePath(t.regulFolder, argv[1]);
  t.regulPath = regul.value_or(t.regulFolder + argv[1] + ".regul");
  std::string table = TableFilePath();
  t.supervised = ReadSupervised();
  if (ReadLevelTable(table, "Action", t.action) < 2 || ReadLevelTable(table, "Speed", t.speed) < 2) {
    StopBox("Invalid Tunereg.ini");
    return 0;
  }
  if (!regul || !ReadRegulFile(*regul, t.values)) {
    StopBox(t.regulPath);
    return 0;
  }
  TDialogF dialog(std::move(t));
  dialog.Execute();
  return 0;
}

}  // namespace tunereg
