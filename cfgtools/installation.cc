#include "cfgtools/installation.h"

#include "platform/files.h"
#include "platform/process.h"

namespace cfgtools {

Installation InstallationAt(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return {folder, folder + "Data", folder + "Image", folder + "Undo"};
}

Installation ProgramInstallation() { return InstallationAt(plat::ModuleDirectory()); }

std::string ParentFolder(std::string_view path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

bool IsFileToCopy(std::string_view path) {
  auto real = plat::RealPath(path);
  return real && plat::GetEntryKind(*real) == plat::EntryKind::kFile;
}

}  // namespace cfgtools
