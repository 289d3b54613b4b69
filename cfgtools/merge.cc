#include "cfgtools/merge.h"

#include <fstream>

#include "platform/files.h"

namespace cfgtools {
namespace {

bool IsDotName(const std::string& name) { return !name.empty() && name[0] == '.'; }

// The low 32 bits of the size, as the update has always compared them.
bool EmptyBySize(uint64_t size) { return (size & 0xFFFFFFFFu) == 0; }

// Both files hold the same bytes (their sizes are known to be equal); read in pieces so that a
// big file costs no memory.
bool SameContents(const std::string& a, const std::string& b) {
  std::ifstream fa(plat::NativePath(a), std::ios::binary), fb(plat::NativePath(b), std::ios::binary);
  if (!fa || !fb) return false;
  char ba[65536], bb[65536];
  for (;;) {
    fa.read(ba, sizeof ba);
    fb.read(bb, sizeof bb);
    std::streamsize na = fa.gcount(), nb = fb.gcount();
    if (na != nb || std::string_view(ba, na) != std::string_view(bb, nb)) return false;
    if (na == 0 || !fa || !fb) return fa.eof() && fb.eof();
  }
}

// A copy; when it fails, the target's folder is made (one level) and the copy tried again.
bool CopyMakingFolder(const std::string& from, const std::string& to, bool synced) {
  auto copy = [&] { return synced ? plat::CopyFileSynced(from, to) : plat::CopyFile(from, to); };
  if (copy()) return true;
  plat::CreateDirectory(ParentFolder(to));
  return copy();
}

}  // namespace

bool IsRunFolder(std::string_view path) {
  return path.find("/Run") != std::string_view::npos ||
         path.find("/Cycles") != std::string_view::npos;
}

void ClearTree(const std::string& folder) {
  plat::WalkTree(folder, [](const std::string& path, const plat::FileInfo& info) {
    if (info.IsDirectory()) return true;  // linked folders are not entered by the walk
    // A read-only file would survive and stand for the state before this update.
    if (plat::GetEntryKind(path) == plat::EntryKind::kFile)
      plat::SetFileAttributes(path, plat::kAttrNormal);
    plat::DeleteFile(path);
    return true;
  });
}

std::string SourceRoot(std::string_view argument) {
  std::string s = plat::NativePath(argument);
  if (s.empty() || s[0] != '/') s = plat::GetCurrentDirectory() + "/" + s;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool SourceOverlapsTrees(const std::string& source, const Installation& inst) {
  auto within = [](const std::string& inner, const std::string& outer) {
    return inner == outer || inner.starts_with(outer == "/" ? outer : outer + "/");
  };
  std::string s = plat::RealPath(source).value_or(source);
  for (const std::string& tree : {inst.data, inst.image, inst.undo}) {
    std::string t = plat::RealPath(tree).value_or(tree);
    if (within(s, t) || within(t, s)) return true;
  }
  return false;
}

Merge::Merge(Installation installation, std::string source, MergeHooks hooks)
    : inst_(std::move(installation)), source_(std::move(source)), hooks_(std::move(hooks)) {
  realSource_ = plat::RealPath(source_).value_or(source_);
}

std::string Merge::Relative(const std::string& sourcePath) const {
  return sourcePath.substr(source_.size());
}

bool Merge::LinkStaysInside(const std::string& path) const {
  auto real = plat::RealPath(path);
  return real && real->starts_with(realSource_ + "/") &&
         plat::GetEntryKind(*real) == plat::EntryKind::kFile;
}

void Merge::ForEachFile(const std::function<void(const std::string&)>& fn) const {
  if (IsRunFolder(source_)) return;
  plat::WalkTree(source_, [&](const std::string& path, const plat::FileInfo& info) {
    if (IsDotName(info.name)) return false;
    plat::EntryKind kind = plat::GetEntryKind(path);
    if (info.IsDirectory()) return kind == plat::EntryKind::kFolder && !IsRunFolder(path);
    if (kind == plat::EntryKind::kFile || (kind == plat::EntryKind::kLink && LinkStaysInside(path)))
      fn(path);
    return true;
  });
}

int Merge::CountFiles() const {
  int n = 0;
  ForEachFile([&](const std::string&) { ++n; });
  return n;
}

void Merge::Run() {
  ForEachFile([&](const std::string& path) {
    if (DecideFile(path) == Decision::kUpdate)
      UpdateFile(path);
    else
      skipList_ += path + "\r\n";
    if (hooks_.fileDone) hooks_.fileDone();
  });
}

Decision Merge::DecideFile(const std::string& sourcePath) const {
  std::string r = Relative(sourcePath);
  auto data = plat::GetFileInfo(inst_.data + r);
  if (!data) return Decision::kUpdate;
  auto image = plat::GetFileInfo(inst_.image + r);
  if (!image) return Decision::kSkip;
  if (data->lastWriteTime == image->lastWriteTime) return Decision::kUpdate;
  if (data->size != image->size || EmptyBySize(data->size) || EmptyBySize(image->size))
    return Decision::kSkip;
  return SameContents(inst_.data + r, inst_.image + r) ? Decision::kUpdate : Decision::kSkip;
}

void Merge::UpdateFile(const std::string& sourcePath) {
  if (hooks_.showPath) hooks_.showPath(sourcePath);
  std::string r = Relative(sourcePath);
  std::string data = inst_.data + r;
  // The backup is on disk before Data changes: it may be the only copy of the old version.
  if (plat::FileExists(data)) CopyMakingFolder(data, inst_.undo + r, true);
  CopyMakingFolder(sourcePath, data, true);
  plat::SetFileAttributes(data, plat::kAttrNormal);
  CopyMakingFolder(data, inst_.image + r, false);
}

bool WriteSkipList(const std::string& path, const std::string& list) {
  if (list.empty()) {
    if (plat::GetEntryKind(path) != plat::EntryKind::kMissing) plat::DeleteFile(path);
    return true;
  }
  return plat::WriteFileAtomic(path, list);
}

}  // namespace cfgtools
