#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/test_temp_dir.h"

namespace plat {
namespace {

using testing::ReadBytes;
using testing::TempDir;

std::vector<std::string> Names(const std::vector<FileInfo>& v) {
  std::vector<std::string> out;
  for (const auto& i : v) out.push_back(i.name);
  std::sort(out.begin(), out.end());
  return out;
}

mode_t ModeOf(const std::string& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(FilesTest, NativePathFollowsThePathRule) {
  setenv("QR_DRIVE_D", "/srv/d/", 1);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Data\\Prog\\a.prg", "Data/Prog/a.prg"},
      {"C:\\Quorrel\\Data", "/Quorrel/Data"},
      {"c:", "/"},
      {"d:\\Quorrel3\\x.ini", "/srv/d/Quorrel3/x.ini"},
      {"D:", "/srv/d"},
      {"\\\\PC1\\D\\Quorrel3", "\\\\PC1\\D\\Quorrel3"},
      {"/already/native", "/already/native"},
  };
  for (const auto& c : cases) EXPECT_EQ(NativePath(c.in), c.out) << c.in;
  unsetenv("QR_DRIVE_D");
  EXPECT_TRUE(IsSharePath("\\\\PC1\\D"));
  EXPECT_FALSE(IsSharePath("\\Data"));
}

TEST(FilesTest, WildcardMatchesLikeWindows) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.cyc", "run1.cyc", true},   {"*.cyc", "RUN1.CYC", true},  {"*.cyc", "run1.cycx", false},
      {"*.cyc", "cyc", false},       {"*.*", "README", true},      {"*.*", "a.b.c", true},
      {"*.", "README", true},        {"*.", "a.txt", false},       {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},    {"a*b*c", "aXXbYc", true},    {"a*b*c", "aXXbY", false},
      {"session.1", "SESSION.1", true}, {"*", "", true},           {"\xC9t*", "\xE9t\xE9.ini", true},
      {"log.*", "log", true},        {"**?", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(FilesTest, FindFilesListsMatchesOfOneFolder) {
  TempDir d;
  d.Write("a.cyc", "12345");
  d.Write("B.CYC", "");
  d.Write("c.txt", "x");
  CreateDirectory(d / "sub.cyc");
  d.Write("sub.cyc/deep.cyc", "");
  std::string pattern = d.path() + "\\*.cyc";
  auto found = FindFiles(pattern);
  EXPECT_EQ(Names(found), (std::vector<std::string>{"B.CYC", "a.cyc", "sub.cyc"}));
  for (const auto& f : found) {
    if (f.name == "a.cyc") {
      EXPECT_EQ(f.size, 5u);
    }
    if (f.name == "sub.cyc") {
      EXPECT_TRUE(f.IsDirectory());
    }
  }
  EXPECT_EQ(Names(FindFiles(d / "C.TXT")), (std::vector<std::string>{"c.txt"}));
  EXPECT_TRUE(FindFiles(d / "missing/*.*").empty());
}

TEST(FilesTest, WalkTreeVisitsDepthFirstAndCanSkipFolders) {
  TempDir d;
  CreateDirectory(d / "a");
  CreateDirectory(d / "a/Run");
  CreateDirectory(d / "b");
  d.Write("a/1.ini", "");
  d.Write("a/Run/run.dat", "");
  d.Write("b/2.ini", "");
  symlink(d.path().c_str(), (d / "b/loop").c_str());
  std::vector<std::string> seen;
  WalkTree(d.path(), [&](const std::string& path, const FileInfo& info) {
    seen.push_back(path.substr(d.path().size()));
    return info.name != "Run";
  });
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"/a", "/a/1.ini", "/a/Run", "/b", "/b/2.ini", "/b/loop"}));
}

TEST(FilesTest, CopyOverwritesAndKeepsTimeAndPermissions) {
  TempDir d;
  std::string src = d.Write("src.ini", "new contents");
  std::string dst = d.Write("dst.ini", "old");
  chmod(src.c_str(), 0640);
  FileTime t = FileTimeFromUnix(1700000000, 123456700);
  ASSERT_TRUE(SetLastWriteTime(src, t));
  ASSERT_TRUE(CopyFile(src, dst));
  EXPECT_EQ(ReadBytes(dst), "new contents");
  EXPECT_EQ(GetFileInfo(dst)->lastWriteTime, t);
  EXPECT_EQ(ModeOf(dst), 0640u);
  EXPECT_FALSE(CopyFile(src, dst, /*failIfExists=*/true));
  EXPECT_FALSE(CopyFile(src, d / "nofolder/dst.ini"));
  EXPECT_FALSE(CopyFile(d / "absent", d / "x"));
  EXPECT_FALSE(CopyFile(src, src));
  ASSERT_TRUE(SetFileAttributes(dst, kAttrReadOnly));
  EXPECT_FALSE(CopyFile(src, dst));
  // Nothing is left behind beside the target.
  EXPECT_EQ(Names(FindFiles(d / "*")), (std::vector<std::string>{"dst.ini", "src.ini"}));
}

TEST(FilesTest, SyncedCopyKeepsTimeAndNamesEntriesWithoutFollowingLinks) {
  TempDir d;
  std::string src = d.Write("src.ini", "synced");
  FileTime t = FileTimeFromUnix(1600000000, 500);
  ASSERT_TRUE(SetLastWriteTime(src, t));
  ASSERT_TRUE(CopyFileSynced(src, d / "dst.ini"));
  EXPECT_EQ(ReadBytes(d / "dst.ini"), "synced");
  EXPECT_EQ(GetFileInfo(d / "dst.ini")->lastWriteTime, t);
  EXPECT_FALSE(CopyFileSynced(src, d / "nofolder/dst.ini"));
  ASSERT_EQ(symlink(src.c_str(), (d / "link").c_str()), 0);
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(GetEntryKind(src), EntryKind::kFile);
  EXPECT_EQ(GetEntryKind(d.path()), EntryKind::kFolder);
  EXPECT_EQ(GetEntryKind(d / "link"), EntryKind::kLink);
  EXPECT_EQ(GetEntryKind(d / "fifo"), EntryKind::kOther);
  EXPECT_EQ(GetEntryKind(d / "absent"), EntryKind::kMissing);
  EXPECT_EQ(RealPath(d / "link"), RealPath(src));
  EXPECT_EQ(RealPath(d / "absent"), std::nullopt);
}

TEST(FilesTest, CreateDirectoryMakesOneLevel) {
  TempDir d;
  EXPECT_TRUE(CreateDirectory(d / "one"));
  EXPECT_TRUE(IsDirectory(d / "one"));
  EXPECT_FALSE(CreateDirectory(d / "one"));
  EXPECT_FALSE(CreateDirectory(d / "two/three"));
}

TEST(FilesTest, AttributesMapPermissionsAndDotNames) {
  TempDir d;
  std::string f = d.Write("plain.ini", "x");
  std::string h = d.Write(".hidden", "x");
  EXPECT_EQ(GetFileAttributes(f), kAttrNormal);
  EXPECT_EQ(GetFileAttributes(h), kAttrHidden);
  EXPECT_EQ(GetFileAttributes(d.path()) & kAttrDirectory, kAttrDirectory);
  EXPECT_EQ(GetFileAttributes(d / "absent"), kInvalidAttributes);
  chmod(f.c_str(), 0444);
  EXPECT_EQ(GetFileAttributes(f), kAttrReadOnly);
  EXPECT_FALSE(DeleteFile(f));
  ASSERT_TRUE(SetFileAttributes(f, kAttrNormal));
  EXPECT_EQ(GetFileAttributes(f), kAttrNormal);
  EXPECT_EQ(ModeOf(f), 0644u);
  EXPECT_TRUE(DeleteFile(f));
  EXPECT_FALSE(FileExists(f));
  EXPECT_FALSE(DeleteFile(f));
  EXPECT_FALSE(DeleteFile(d.path()));
}

TEST(FilesTest, TimesAndSizes) {
  EXPECT_EQ(FileTimeFromUnix(0), 116444736000000000LL);
  TempDir d;
  FileTime before = SystemTimeAsFileTime() - 20000000;  // file systems round to their tick
  std::string f = d.Write("f.bin", std::string(1000, 'x'));
  FileTime after = SystemTimeAsFileTime() + 20000000;
  auto info = GetFileInfo(f);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 1000u);
  EXPECT_EQ(GetFileSize(f), 1000u);
  EXPECT_EQ(GetFileSize(d / "absent"), 0u);
  EXPECT_GE(info->creationTime, before);
  EXPECT_LE(info->creationTime, after);
  // A later write moves the last-write time, never the creation time.
  ASSERT_TRUE(SetLastWriteTime(f, after + 864000000000LL));
  auto later = GetFileInfo(f);
  EXPECT_EQ(later->lastWriteTime, after + 864000000000LL);
  EXPECT_LE(later->creationTime, after);
}

TEST(FilesTest, TouchMovesTheTimeAndLeavesEveryByte) {
  TempDir d;
  std::string bytes(5000, 'x');
  bytes[100] = '\0';
  std::string f = d.Write("Script.conf", bytes);
  FileTime old = FileTimeFromUnix(1577836800);  // 2020-01-01
  ASSERT_TRUE(SetLastWriteTime(f, old));
  struct stat st {};
  stat(f.c_str(), &st);
  FileTime before = SystemTimeAsFileTime() - 20000000;
  ASSERT_TRUE(TouchFile(f));
  EXPECT_GE(GetFileInfo(f)->lastWriteTime, before);
  EXPECT_EQ(ReadBytes(f), bytes);
  struct stat after {};
  stat(f.c_str(), &after);
  EXPECT_EQ(after.st_ino, st.st_ino);
  EXPECT_FALSE(TouchFile(d / "absent.conf"));
  EXPECT_FALSE(FileExists(d / "absent.conf"));
  EXPECT_FALSE(TouchFile(d.path()));
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(TouchFile(d / "fifo"));  // and does not wait for a reader
  chmod(f.c_str(), 0444);
  if (access(f.c_str(), W_OK) != 0) {  // root may write anyway
    ASSERT_TRUE(SetLastWriteTime(f, old));
    EXPECT_FALSE(TouchFile(f));
    EXPECT_EQ(GetFileInfo(f)->lastWriteTime, old);
  }
}

TEST(FilesTest, SearchPathLooksInFoldersInOrder) {
  TempDir d;
  CreateDirectory(d / "a");
  CreateDirectory(d / "b");
  std::string inB = d.Write("b/session.2", "");
  d.Write("a/tool.ini", "");
  std::string dirs = d.path() + "\\a;" + d.path() + "\\b";
  EXPECT_EQ(SearchPath(dirs, "session.2"), inB);
  EXPECT_EQ(SearchPath(dirs, "tool", ".ini"), d / "a/tool.ini");
  EXPECT_EQ(SearchPath(dirs, "session.3"), std::nullopt);
  auto sh = SearchPath("", "sh");
  ASSERT_TRUE(sh);
  EXPECT_EQ(sh->substr(sh->size() - 3), "/sh");
}

TEST(FilesTest, CurrentDirectory) {
  TempDir d;
  std::string before = GetCurrentDirectory();
  CreateDirectory(d / "Data");
  ASSERT_TRUE(SetCurrentDirectory(d.path() + "\\Data"));
  EXPECT_EQ(GetCurrentDirectory(), d / "Data");
  EXPECT_FALSE(SetCurrentDirectory(d / "absent"));
  EXPECT_TRUE(SetCurrentDirectory(before));
}

TEST(FilesTest, AtomicWriteReplacesContentsAndKeepsPermissions) {
  TempDir d;
  std::string f = d.Write("settings.ini", "old");
  chmod(f.c_str(), 0600);
  ASSERT_TRUE(WriteFileAtomic(f, "new"));
  EXPECT_EQ(*ReadWholeFile(f), "new");
  EXPECT_EQ(ModeOf(f), 0600u);
  ASSERT_TRUE(WriteFileAtomic(d / "fresh.ini", "x"));
  EXPECT_EQ(*ReadWholeFile(d / "fresh.ini"), "x");
  EXPECT_FALSE(WriteFileAtomic(d / "nofolder/x.ini", "x"));
  ASSERT_EQ(symlink(f.c_str(), (d / "link.ini").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomic(d / "link.ini", "through the link"));
  EXPECT_EQ(*ReadWholeFile(f), "through the link");
  EXPECT_TRUE(GetFileInfo(d / "link.ini"));
  EXPECT_EQ(ReadWholeFile(d / "absent"), std::nullopt);
}

}  // namespace
}  // namespace plat
