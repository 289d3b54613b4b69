// Merging a delivered configuration (the source folder S) into the installation's Data tree
// without losing the user's own changes. A source file S + r has its counterparts Data + r,
// Image + r and Undo + r. A Data file that is still what was last delivered (Image) is replaced,
// with its old version kept in Undo; a changed one is left alone and its source path goes to the
// skip list (one path a line, CR LF).
//
// Copies keep the source's time of last writing, so that Data and Image carry equal times after
// an update and the next update knows the file as unchanged from its times alone. A copy into
// Data is written beside the target, synced and renamed over it: an interrupted update leaves the
// old file or the new one, never half a configuration file.
//
// Folders whose path holds "/Run" or "/Cycles" (case-sensitive, anywhere in the path, so also
// "Runs" and the source folder itself) hold run-time files and are not merged. Names beginning
// with "." are passed over. Symbolic links are not followed out of the source: a linked folder
// is not walked, and a linked file is merged only when it leads to a file inside the source.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "cfgtools/installation.h"

namespace cfgtools {

enum class Decision { kUpdate, kSkip };

// True for a folder of run-time files, which merges leave alone.
bool IsRunFolder(std::string_view path);

// Deletes every file below folder (read-only ones too); the folders stay.
void ClearTree(const std::string& folder);

// The source folder as given on the command line, as an absolute path from the current folder,
// without a trailing separator.
std::string SourceRoot(std::string_view argument);

// The source holds Data, Image or Undo, or lies in one of them: merging it would copy into the
// tree being walked.
bool SourceOverlapsTrees(const std::string& source, const Installation& installation);

struct MergeHooks {
  std::function<void(const std::string& sourcePath)> showPath;  // a file is being copied
  std::function<void()> fileDone;                               // a file was dealt with
};

class Merge {
 public:
  Merge(Installation installation, std::string source, MergeHooks hooks = {});

  // Source files the merge will deal with.
  int CountFiles() const;
  // Merges the whole source (MergeTree from its root).
  void Run();
  const std::string& SkipList() const { return skipList_; }

  Decision DecideFile(const std::string& sourcePath) const;
  void UpdateFile(const std::string& sourcePath);

 private:
  void ForEachFile(const std::function<void(const std::string&)>& fn) const;
  bool LinkStaysInside(const std::string& path) const;
  std::string Relative(const std::string& sourcePath) const;

  Installation inst_;
  std::string source_;
  std::string realSource_;
  MergeHooks hooks_;
  std::string skipList_;
};

// Writes the skip list as the file path, or deletes that file when the list is empty.
bool WriteSkipList(const std::string& path, const std::string& list);

}  // namespace cfgtools
