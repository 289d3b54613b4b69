#include <cstdio>
#include <cstring>

#include "cfgtools/merge.h"
#include "cfgtools/programs.h"
#include "cfgtools/progress.h"
#include "common/resource_library.h"
#include "platform/files.h"
#include "platform/process.h"
#include "ui/message_box.h"
#include "ui/resources.h"

namespace cfgtools {
namespace {

constexpr char kUsage[] =
    "Usage: Cfgmerge SOURCE\n"
    "Merges the delivered configuration in folder SOURCE into the installation beside the\n"
    "program (its folders Data, Image and Undo). A file of Data that the user has not changed\n"
    "since the last delivery (it equals its copy in Image) is replaced, its old version kept in\n"
    "Undo (emptied first, so Cfgundo can put back the state before this update); a changed one\n"
    "is left alone and listed in FilesSkip.txt for Skipload. Folders whose path holds /Run or\n"
    "/Cycles and names beginning with '.' are left out. Without SOURCE it ends at once.\n"
    "Files: MajResFR.dll / MajResEN.dll (progress window) beside the program.\n"
    "Exit codes: 0 done; 16 no resource library; 2 SOURCE is not a folder, or holds or\n"
    "lies in Data, Image or Undo (nothing changed).\n";

constexpr int kProgressTemplate = 10;

int Refuse(const std::string& why) {
  ui::MessageBox(nullptr, why, "Cfgmerge", ui::mb::IconStop);
  return 2;
}

}  // namespace

int RunCfgmerge(int argc, char** argv) {
  if (argc < 2) return 0;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Taken from the folder the user started in, before the installation becomes the current one.
  std::string source = SourceRoot(argv[1]);
  Installation inst = ProgramInstallation();
  plat::SetCurrentDirectory(inst.root);
  auto library = ui::ResourceModule::LoadOrExit(common::FindResourceLibrary(inst.root + "MajRes%s.dll"));
  // A mistyped source would otherwise empty Undo and delete the skip list for nothing.
  if (!plat::IsDirectory(source)) return Refuse(source + "\nis not a folder: nothing was changed.");
  if (SourceOverlapsTrees(source, inst))
    return Refuse(source + "\nholds or lies in Data, Image or Undo: nothing was changed.");
  ClearTree(inst.undo);
  std::string skipList;
  {
    Progress progress(*library, kProgressTemplate,
                      plat::StandardOutputIsTerminal() ? stdout : nullptr);
    Merge merge(inst, source,
                {[&](const std::string& p) { progress.ShowPath(p); }, [&] { progress.FileDone(); }});
    progress.SetTotal(merge.CountFiles());
    merge.Run();
    skipList = merge.SkipList();
  }
  WriteSkipList(inst.SkipListPath(), skipList);
  return 0;
}

}  // namespace cfgtools
