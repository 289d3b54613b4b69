#include <cstdio>
#include <cstring>
#include <string>

#include "cfgtools/installation.h"
#include "cfgtools/programs.h"
#include "chanmgr/chanmgr.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "ui/message_box.h"
#include "ui/types.h"

namespace cfgtools {
namespace {

constexpr char kUsage[] =
    "Usage: Cfgundo\n"
    "Puts back the configuration as it was before the last update by Cfgmerge: after a Yes to\n"
    "its warning, every file of the folder Undo beside the program is copied over the same file\n"
    "of Data. Files that the update added stay; Image is not restored. Exit code 0.\n";

struct Texts {
  const char* warning;
  const char* restored;
};

constexpr Texts kEnglish = {"WARNING !!\nDo you want to cancel the last configuration update ?",
                            "The old configuration 'DATA' has been restored"};
constexpr Texts kFrench = {
    "ATTENTION !!\nVoulez-vous annuler la derni\xE8re mise \xE0 jour de votre configuration ?",
    "L'ancienne configuration 'DATA' a \xE9t\xE9 restor\xE9" "e"};

// Every file of Undo over its place in Data; folders are not made, failures are passed over.
void RestoreUndo(const Installation& inst) {
  plat::WalkTree(inst.undo, [&](const std::string& path, const plat::FileInfo& info) {
    if (!info.name.empty() && info.name[0] == '.') return false;
    if (info.IsDirectory()) return true;
    if (plat::GetEntryKind(path) == plat::EntryKind::kFile)
      plat::CopyFileSynced(path, inst.data + path.substr(inst.undo.size()));
    return true;
  });
}

}  // namespace

int RunCfgundo(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const char* lang = GetLang();
  const Texts& texts = plat::Cp1252EqualNoCase(lang ? lang : "", "fr") ? kFrench : kEnglish;
  const char* app = GetAppName();
  std::string caption = app ? app : "";
  int answer = ui::MessageBox(nullptr, texts.warning, caption,
                              ui::mb::YesNo | ui::mb::IconExclamation | ui::mb::DefButton2);
  if (answer != ui::IDYES) return 0;
  RestoreUndo(ProgramInstallation());
  ui::MessageBox(nullptr, texts.restored, caption, ui::mb::IconInformation);
  return 0;
}

}  // namespace cfgtools
