#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace plat {
namespace {

using testing::ReadBytes;
using testing::TempDir;

enum class Op { Get, GetInt, Write, Remove, DeleteSection, Sections, Keys };

constexpr const char* kAbsent = "<absent>";
constexpr const char* kSame = "<same>";

struct Case {
  const char* what;
  const char* file;  // kAbsent: no file
  Op op;
  const char* section;
  const char* key;
  const char* arg;       // value to write, or default to read
  const char* expected;  // read result (ints and lists as text), "1"/"0" for writes
  const char* after;     // the file's bytes afterwards, kSame or kAbsent
};

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

std::string RunCase(const Case& c, const std::string& path) {
  switch (c.op) {
    case Op::Get:
      return GetProfileString(path, c.section, c.key, c.arg);
    case Op::GetInt:
      return std::to_string(GetProfileInt(path, c.section, c.key, std::stoi(c.arg)));
    case Op::Write:
      return WriteProfileString(path, c.section, c.key, std::string_view(c.arg)) ? "1" : "0";
    case Op::Remove:
      return WriteProfileString(path, c.section, c.key, std::nullopt) ? "1" : "0";
    case Op::DeleteSection:
      return DeleteProfileSection(path, c.section) ? "1" : "0";
    case Op::Sections:
      return Join(GetProfileSectionNames(path));
    case Op::Keys:
      return Join(GetProfileKeys(path, c.section));
  }
  return "";
}

const Case kCases[] = {
    // Reads
    {"absent file gives the default", kAbsent, Op::Get, "Config", "Mode", "COM2", "COM2", kAbsent},
    {"sections and keys without case", "[Config]\r\nMode=COM1:9600\r\n", Op::Get, "CONFIG", "mode", "",
     "COM1:9600", kSame},
    {"absent key gives the default", "[Config]\nMode=1\n", Op::Get, "Config", "Other", "def", "def", kSame},
    {"absent section gives the default", "[Config]\nMode=1\n", Op::Get, "Data", "Mode", "def", "def", kSame},
    {"value trimmed of spaces and tabs", "[A]\n  Key \t=  \t two  words \t \n", Op::Get, "A", "key", "",
     "two  words", kSame},
    {"double quotes removed", "[A]\nk = \"  padded \"  \n", Op::Get, "A", "k", "", "  padded ", kSame},
    {"single quotes removed", "[A]\nk='x'\n", Op::Get, "A", "k", "", "x", kSame},
    {"unpaired quote kept", "[A]\nk=\"x\n", Op::Get, "A", "k", "", "\"x", kSame},
    {"empty value is empty, not the default", "[A]\nk=\n", Op::Get, "A", "k", "def", "", kSame},
    {"integer before a comment", "[Config]\nMax_Erreurs=3\t\t// comment\n", Op::GetInt, "Config",
     "Max_Erreurs", "9", "3", kSame},
    {"negative leading number", "[A]\nk=-5x\n", Op::GetInt, "A", "k", "9", "-5", kSame},
    {"plus sign", "[A]\nk= +12 \n", Op::GetInt, "A", "k", "9", "12", kSame},
    {"no leading number gives 0", "[A]\nk=abc\n", Op::GetInt, "A", "k", "9", "0", kSame},
    {"empty value gives the default int", "[A]\nk=\n", Op::GetInt, "A", "k", "9", "9", kSame},
    {"absent key gives the default int", "[A]\n", Op::GetInt, "A", "k", "9", "9", kSame},
    {"32-bit wrap", "[A]\nk=4294967297\n", Op::GetInt, "A", "k", "9", "1", kSame},
    {"quoted integer", "[A]\nk=\"42\"\n", Op::GetInt, "A", "k", "9", "42", kSame},
    {"first of duplicate keys wins", "[A]\nk=1\nK=2\n", Op::Get, "A", "k", "", "1", kSame},
    {"first of duplicate sections wins", "[A]\nk=1\n[a]\nk=2\nj=3\n", Op::Get, "a", "j", "none", "none",
     kSame},
    {"comment line is no key", "[A]\n;k=1\n", Op::Get, "A", ";k", "none", "none", kSame},
    {"blanks inside brackets", "[ Config ]\nk=1\n", Op::Get, "Config", "k", "", "1", kSame},
    {"key before any section is not found", "k=1\n[A]\n", Op::Get, "A", "k", "none", "none", kSame},
    {"cp1252 letters fold",
     "[Donn\xE9"
     "es]\n\xC9tat=1\n",
     Op::Get,
     "DONN\xC9"
     "ES",
     "\xE9tat", "", "1", kSame},
    {"CR alone is not a line break", "[A]\nk=1\r2\n", Op::Get, "A", "k", "", "1\r2", kSame},
    {"section names once, in order", "[A]\n[b]\n[a]\n[C]\n", Op::Sections, "", "", "", "A,b,C", kSame},
    {"keys of the first section", "[A]\nk=1\nj=2\nK=3\n; c=4\n[A]\nz=1\n", Op::Keys, "a", "", "", "k,j",
     kSame},
    // Writes
    {"write creates the file", kAbsent, Op::Write, "Config", "Mode", "COM1", "1",
     "[Config]\r\nMode=COM1\r\n"},
    {"write adds a key at the end of its section", "; top\n[A]\nx=1\n\n[B]\ny=2\n", Op::Write, "a", "new",
     "5", "1", "; top\n[A]\nx=1\nnew=5\n\n[B]\ny=2\n"},
    {"write adds a key to an empty section", "[A]\r\n; note\r\n[B]\r\n", Op::Write, "A", "k", "1", "1",
     "[A]\r\nk=1\r\n; note\r\n[B]\r\n"},
    {"write replaces the value, key spelling kept", "[A]\r\nMode = COM1 ; old\r\nz=1\r\n", Op::Write, "a",
     "MODE", "COM2", "1", "[A]\r\nMode = COM2\r\nz=1\r\n"},
    {"write adds a section, LF file", "[A]\nx=1\n", Op::Write, "B", "y", "2", "1", "[A]\nx=1\n[B]\ny=2\n"},
    {"write after a last line without break", "[A]\r\nx=1", Op::Write, "A", "y", "2", "1",
     "[A]\r\nx=1\r\ny=2\r\n"},
    {"write changes the first duplicate only", "[A]\nk=1\n[A]\nk=2\n", Op::Write, "A", "k", "3", "1",
     "[A]\nk=3\n[A]\nk=2\n"},
    {"write of a value with a line break refused", "[A]\nk=1\n", Op::Write, "A", "k", "2\nevil=1", "0",
     kSame},
    {"write of a key with '=' refused", "[A]\nk=1\n", Op::Write, "A", "a=b", "2", "0", kSame},
    {"write of a section with ']' refused", "[A]\nk=1\n", Op::Write, "A]x", "k", "2", "0", kSame},
    {"remove a key", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nx=1\r\n", Op::Remove, "A", "X", "", "1",
     "[A]\r\ny=2\r\n[B]\r\nx=1\r\n"},
    {"remove every copy of a key", "[A]\nx=1\nX=2\ny=3\n", Op::Remove, "A", "x", "", "1", "[A]\ny=3\n"},
    {"remove from an absent file creates nothing", kAbsent, Op::Remove, "A", "x", "", "1", kAbsent},
    {"remove an absent key", "[A]\nx=1\n", Op::Remove, "A", "y", "", "1", kSame},
    {"delete a section with its copies", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", Op::DeleteSection, "A", "", "",
     "1", "[B]\ny=2\n"},
};

TEST(ProfileTest, TableOfCases) {
  for (const Case& c : kCases) {
    TempDir d;
    std::string path = d / "settings.ini";
    if (c.file != kAbsent) d.Write("settings.ini", c.file);
    EXPECT_EQ(RunCase(c, path), c.expected) << c.what;
    if (c.after == kAbsent) {
      EXPECT_FALSE(FileExists(path)) << c.what;
    } else {
      EXPECT_EQ(ReadBytes(path), c.after == kSame ? c.file : c.after) << c.what;
    }
  }
}

TEST(ProfileTest, WritesKeepPermissionsAndLeaveNoTemporaryFile) {
  TempDir d;
  std::string path = d.Write("QR_Probe485.ini", "[CONFIG]\nMode=COM1\n");
  chmod(path.c_str(), 0640);
  std::string windowsPath = d.path() + "\\QR_Probe485.ini";
  ASSERT_TRUE(WriteProfileString(windowsPath, "Config", "Mode", "COM3"));
  EXPECT_EQ(GetProfileString(windowsPath, "config", "mode", ""), "COM3");
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FindFiles(d / "*").size(), 1u);
  EXPECT_TRUE(FlushProfile(windowsPath));
  EXPECT_FALSE(WriteProfileString(d / "missing/x.ini", "A", "k", "1"));
}

TEST(ProfileTest, ReadsSeeEveryChangeAtOnce) {
  TempDir d;
  std::string path = d / "live.ini";
  for (int i = 0; i < 200; ++i) {
    std::string v(1, static_cast<char>('a' + i % 26));
    if (i % 2) {
      ASSERT_TRUE(WriteProfileString(path, "A", "k", v));
    } else {
      d.Write("live.ini", "[A]\nk=" + v + "\n");  // in place, same size, same tick
    }
    ASSERT_EQ(GetProfileString(path, "A", "k", ""), v) << i;
  }
}

TEST(ProfileTest, ConcurrentWritersLoseNothing) {
  TempDir d;
  std::string path = d / "shared.ini";
  auto writer = [&](const char* section) {
    for (int i = 0; i < 40; ++i)
      WriteProfileString(path, section, "k" + std::to_string(i), std::to_string(i));
  };
  std::thread a(writer, "A"), b(writer, "B");
  a.join();
  b.join();
  EXPECT_EQ(GetProfileKeys(path, "A").size(), 40u);
  EXPECT_EQ(GetProfileKeys(path, "B").size(), 40u);
  EXPECT_EQ(GetProfileInt(path, "B", "k39", -1), 39);
}

TEST(ProfileTest, SeveralKeysAreWrittenInOneReplacementOrNotAtAll) {
  TempDir d;
  std::string before = "; tuning\r\n[ACTION]\r\ncka_min=3\r\ncka_max=5\r\n[AUTRES]\r\nX=1\r\n";
  std::string path = d.Write("loop.regul", before);
  struct stat st {};
  stat(path.c_str(), &st);
  ASSERT_TRUE(WriteProfileStrings(path, {{"ACTION", "cka_min", "2.0"},
                                         {"APPROCHE", "cka_Approche", "3.0"},
                                         {"AUTRES", "TReg_min", "10.0"},
                                         {"AUTRES", "X", std::nullopt}}));
  EXPECT_EQ(ReadBytes(path),
            "; tuning\r\n[ACTION]\r\ncka_min=2.0\r\ncka_max=5\r\n[AUTRES]\r\nTReg_min=10.0\r\n"
            "[APPROCHE]\r\ncka_Approche=3.0\r\n");
  struct stat after {};
  stat(path.c_str(), &after);
  EXPECT_NE(after.st_ino, st.st_ino) << "replaced, not written in place";
  EXPECT_EQ(FindFiles(d / "*").size(), 1u);
  // One entry that cannot be written: none of them is.
  std::string written = ReadBytes(path);
  EXPECT_FALSE(WriteProfileStrings(path, {{"ACTION", "cka_min", "9"}, {"ACTION", "cka_max", "1\n[X]"}}));
  EXPECT_EQ(ReadBytes(path), written);
}

}  // namespace
}  // namespace plat
