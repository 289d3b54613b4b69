// The installation's trees: the folder of the executables (I, with its trailing '/') holds
// "Data" (the live configuration), "Image" (the configuration as last delivered, to tell the
// user's changes) and "Undo" (the Data files the last update replaced), and the skip list
// "FilesSkip.txt" of the files the last update left alone.
#pragma once
#include <string>
#include <string_view>

namespace cfgtools {

struct Installation {
  std::string root;  // I, ending in '/'
  std::string data, image, undo;
  std::string SkipListPath() const { return root + "FilesSkip.txt"; }
};

// The trees below folder (a '/' is added when it lacks one).
Installation InstallationAt(std::string folder);
// The trees beside the running program.
Installation ProgramInstallation();

// The parent folder of a path ("/a/b/c" gives "/a/b").
std::string ParentFolder(std::string_view path);

// A regular file, or a link that leads to one (not a folder, a pipe or a device, which a copy
// would refuse or wait on).
bool IsFileToCopy(std::string_view path);

}  // namespace cfgtools
