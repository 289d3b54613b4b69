// Files and folders as the programs use them (find, walk, copy, attributes, times, search).
//
// The path rule (every platform call that takes a path applies it through NativePath):
// - the programs write Windows paths; '\' becomes '/' ("Data\Prog\a.prg" is "Data/Prog/a.prg");
// - a drive letter "X:" at the start is replaced by $QR_DRIVE_X when that is set (any letter,
//   upper case in the variable's name), and is otherwise dropped ("C:\Quorrel" is "/Quorrel");
// - a share path "\\COMPUTER\SHARE\rest" is returned unchanged: the supervisor maps shares to
//   folders before it calls this layer, and an unmapped share path names no file here;
// - names keep their case: Linux file names are case-sensitive, unlike Windows ones. Only the
//   wildcard find (and the program look-up of process.h) compare without case.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

std::string NativePath(std::string_view path);

// True for "\\COMPUTER\SHARE..." (also written with '/').
bool IsSharePath(std::string_view path);

// Times are Windows file times: 100 ns units since 1601-01-01 UTC.
using FileTime = int64_t;
FileTime SystemTimeAsFileTime();
FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds = 0);

// Attributes as Windows numbers them, mapped for Linux:
// - kAttrReadOnly: the file has no write permission bit at all (owner, group or other);
// - kAttrHidden: the name starts with '.';
// - kAttrDirectory: a folder;
// - kAttrNormal: none of the others (Windows gives it only alone).
enum : uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrDirectory = 0x10,
  kAttrNormal = 0x80,
};
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

struct FileInfo {
  std::string name;  // the entry's name, without folder
  uint32_t attributes = kAttrNormal;
  uint64_t size = 0;
  FileTime lastWriteTime = 0;
  // The birth time (statx) where the file system records one; otherwise the earlier of the
  // last-write and the status-change times, the closest Linux keeps to "created".
  FileTime creationTime = 0;
  bool IsDirectory() const { return (attributes & kAttrDirectory) != 0; }
};

// Windows wildcard match without case (cp1252 letters): '*' any run of characters, '?' one
// character. As on Windows, a pattern ending in ".*" also matches names without a dot ("*.*"
// matches every name) and a pattern ending in '.' matches only names without a dot ("*.").
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The entries of one folder matching the last part of pathPattern ("Data\*.cyc"; a path
// without wildcards finds that one entry), in file-system order, "." and ".." left out.
// Empty when the folder does not exist.
std::vector<FileInfo> FindFiles(std::string_view pathPattern);

// Walks folder depth first, in file-system order; visit gets each entry's full path (folder +
// '/' + name) and its information. For a folder, visit returning false skips its contents.
void WalkTree(std::string_view folder,
              const std::function<bool(const std::string& path, const FileInfo& info)>& visit);

std::optional<FileInfo> GetFileInfo(std::string_view path);
bool FileExists(std::string_view path);  // a file or a folder
bool IsDirectory(std::string_view path);
uint64_t GetFileSize(std::string_view path);  // 0 when absent
uint32_t GetFileAttributes(std::string_view path);  // kInvalidAttributes when absent

// kAttrReadOnly removes every write bit; without it the owner's write bit is set again (so
// kAttrNormal "clears every attribute"). Hidden cannot be set: it is the name.
bool SetFileAttributes(std::string_view path, uint32_t attributes);
bool SetLastWriteTime(std::string_view path, FileTime t);

// Marks a file as written now without writing a byte of it (its content, size and identity stay
// as they are), as a program that rewrites a file only to wake a watcher of its time means to:
// the last-write time becomes the current time. Needs write access, not ownership. false, with
// nothing changed, when the file is missing, not a regular file or not writable.
bool TouchFile(std::string_view path);

// Copies a file like CopyFileA: the target gets the source's contents, permissions and
// last-write time. false when the source is missing, the target's folder is missing, the
// target exists and failIfExists is set, or the target is read-only. The target is written
// aside and renamed into place, so readers never see half a file.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists = false);
// The same, and the copy is on disk (synced) before it takes the target's name, so that a crash
// or a full disk leaves the old target or the whole new one.
bool CopyFileSynced(std::string_view from, std::string_view to);

// What a path names, symbolic links not followed (kLink for a link, whatever it points to).
enum class EntryKind { kMissing, kFile, kFolder, kLink, kOther };
EntryKind GetEntryKind(std::string_view path);

// The absolute path with every link, "." and ".." resolved; nullopt when it names nothing.
std::optional<std::string> RealPath(std::string_view path);

// The whole file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(std::string_view path);

// Replaces the file's contents at once: they are written and synced beside it, then renamed
// over it, so that a crash leaves the old file or the new one, never half of one. An existing
// file keeps its permissions (and its owner, where allowed); a new one gets the defaults.
bool WriteFileAtomic(std::string_view path, std::string_view contents);

// Creates one folder level (the parent must exist). false when it exists or cannot be made.
bool CreateDirectory(std::string_view path);
bool DeleteFile(std::string_view path);

// The process's current folder (without a trailing '/'), and changing it.
std::string GetCurrentDirectory();
bool SetCurrentDirectory(std::string_view path);

// SearchPathA: looks for name (with ext appended when name has no extension; ext starts with
// '.') in each folder of the ';'-separated dirs, in order; with dirs empty, in the program's
// own folder, the current folder, then $PATH. The full path found, or nullopt.
std::optional<std::string> SearchPath(std::string_view dirs, std::string_view name,
                                      std::string_view ext = {});

}  // namespace plat
