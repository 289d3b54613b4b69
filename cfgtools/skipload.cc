#include <cstdio>
#include <cstring>

#include "cfgtools/installation.h"
#include "cfgtools/programs.h"
#include "cfgtools/progress.h"
#include "cfgtools/skip_list.h"
#include "common/resource_library.h"
#include "platform/files.h"
#include "platform/process.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/resources.h"

namespace cfgtools {
namespace {

constexpr char kUsage[] =
    "Usage: Skipload\n"
    "Shows the files that the last configuration update (Cfgmerge) left alone because they had\n"
    "been changed here, listed in FilesSkip.txt beside the program; after OK and a Yes, copies\n"
    "each listed file over its place in both Data and Image (a listed path .../DATAS/<source>/r\n"
    "goes to Data/r and Image/r). Nothing is saved in Undo.\n"
    "Files: SkipResFR.dll / SkipResEN.dll (list dialog, progress window, texts) beside the\n"
    "program. Exit codes: 0; 16 no resource library.\n";

constexpr int kListTemplate = 10;
constexpr int kProgressTemplate = 20;
constexpr int kListControl = 101;
constexpr int kNoListString = 100;
constexpr int kConfirmString = 110;
constexpr int kLoadedString = 120;
constexpr char kCaption[] = "Setup";

// The list dialog: the whole list in control 101; OK confirms.
class TDialog1 : public ui::Dialog {
 public:
  TDialog1(const ui::ResourceModule& library, std::string list)
      : ui::Dialog(nullptr, kListTemplate, &library), list_(std::move(list)) {}
  void SetupWindow() override {
    ui::Dialog::SetupWindow();
    SetItemText(kListControl, list_);
  }

 private:
  std::string list_;
};

std::string Text(const ui::ResourceModule& library, int id) {
  return library.Resources().String(id).value_or("");
}

// Copies the file over target and clears every attribute of target; failures are passed over.
void CopyOver(const std::string& from, const std::string& target) {
  plat::CopyFileSynced(from, target);
  plat::SetFileAttributes(target, plat::kAttrNormal);
}

void LoadListedFiles(const Installation& inst, const std::vector<std::string>& lines,
                     Progress& progress) {
  progress.SetTotal(static_cast<int>(lines.size()));
  for (const std::string& line : lines) {
    auto r = ListedRelativePart(line);
    if (r && IsFileToCopy(line)) {
      progress.ShowPath(line);
      CopyOver(line, inst.data + *r);
      CopyOver(line, inst.image + *r);
    }
    progress.FileDone();
  }
}

}  // namespace

int RunSkipload(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Installation inst = ProgramInstallation();
  plat::SetCurrentDirectory(inst.root);
  auto library = ui::ResourceModule::LoadOrExit(common::FindResourceLibrary(inst.root + "SkipRes%s.dll"));
  std::optional<std::string> list;
  if (IsFileToCopy(inst.SkipListPath()))
    list = plat::ReadWholeFile(inst.SkipListPath());
  if (!list) {
    ui::MessageBox(nullptr, Text(*library, kNoListString), kCaption, ui::mb::IconInformation);
    return 0;
  }
  if (TDialog1(*library, *list).Execute() != ui::IDOK) return 0;
  if (ui::MessageBox(nullptr, Text(*library, kConfirmString), kCaption,
                     ui::mb::YesNo | ui::mb::IconExclamation | ui::mb::DefButton2) != ui::IDYES)
    return 0;
  {
    Progress progress(*library, kProgressTemplate,
                      plat::StandardOutputIsTerminal() ? stdout : nullptr);
    LoadListedFiles(inst, SkipListLines(*list), progress);
  }
  ui::MessageBox(nullptr, Text(*library, kLoadedString), kCaption, ui::mb::IconInformation);
  return 0;
}

}  // namespace cfgtools
