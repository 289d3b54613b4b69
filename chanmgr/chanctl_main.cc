// chanctl: the operator's tool for the variable manager of the instance named by QR_INSTANCE.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chanmgr/chanctl_format.h"
#include "chanmgr/chanmgr.h"
#include "chanmgr/table.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/thread_queue.h"

using namespace chanmgr;

namespace {

constexpr char kUsage[] =
    "Usage: chanctl [-j] COMMAND [ARGS]   (options may also follow the command; -- ends them)\n"
    "The variable manager of the instance named by QR_INSTANCE (default \"default\").\n"
    "\n"
    "  list [PATTERN]            variables (PATTERN: * and ?, without case)\n"
    "  get NAME...               NAME = VALUE a line, \" [error]\" when in error\n"
    "  set NAME VALUE            write a number or a text (by the variable's type)\n"
    "  set NAME VALUE --ramp TARGET SECONDS\n"
    "                            ramp a number from VALUE to TARGET\n"
    "  create NAME num|onoff|text [shared]\n"
    "                            a variable of the manager's own (stays until removed);\n"
    "                            shared: the gateway client writes it through from the remote PC\n"
    "  watch NAME...             a line per change, with a time stamp, until interrupted\n"
    "  param NAME TEXT           post parameters to the variable's driver\n"
    "  remove NAME               make the variable go away\n"
    "  rename OLD NEW            rename a variable\n"
    "  modules                   the modules (processes) using the table\n"
    "  journal [-f]              print the journal; -f: follow it\n"
    "  quit MODULE               tell a module to end (message 1025)\n"
    "  show MODULE               tell a module to show its window (message 1028)\n"
    "  release MODULE            mark a module as no longer needed\n"
    "MODULE is a module id (0-47) or a module name. -j prints one JSON object a line.\n"
    "Names and texts are UTF-8 on the command line, cp1252 in the table: a character cp1252\n"
    "lacks is refused. Numbers are decimal and finite (no nan, inf or hex); an on/off variable\n"
    "takes 0 or 1. Texts over 179 characters are cut (with a warning).\n"
    "Exit status: 0 done, 1 a name not found or the manager refused, 2 bad usage.\n";

bool g_json = false;

int Usage(const char* error) {
  if (!error) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fprintf(stderr, "chanctl: %s\nTry 'chanctl --help'.\n", error);
  return 2;
}

int Refused(const std::string& what) {
  std::fprintf(stderr, "chanctl: %s\n", what.c_str());
  return 1;
}

// The cp1252 form of a name or a text given in UTF-8; a character without one is refused rather
// than written as '?' (exit code 2, as bad usage).
struct BadText {
  std::string text;
};
std::string Cp(const std::string& utf8) {
  std::optional<std::string> cp = plat::Utf8ToCp1252Exact(utf8);
  if (!cp) throw BadText{utf8};
  return *cp;
}

// The variable's index, or -1 after saying so.
int Find(const std::string& name) {
  int i = SearchV(Cp(name).c_str());
  if (i < 0) Refused(name + ": no such variable");
  return i;
}

bool Snapshot(int index, VarRecord* rec) {
  if (!Access()) return false;
  const VarRecord& row = GetPtrVar()[index];
  bool live = row.name[0] != 0;
  if (live) std::memcpy(rec, &row, sizeof(row));
  Release();
  return live;
}

std::string Show(const VarRecord& r) {
  return g_json ? JsonLine(r.name, r.type, r.value, r.state)
                : GetLine(r.name, r.type, r.value, r.state);
}

std::string Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  char buf[40];
  size_t n = strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(buf + n, sizeof(buf) - n, ".%03ld", ts.tv_nsec / 1000000);
  return buf;
}

// A watch line: the time stamp first, inside the object with -j.
std::string Stamped(const VarRecord& r) {
  if (g_json) return "{\"time\":\"" + Now() + "\"," + Show(r).substr(1);
  return Now() + " " + Show(r);
}

std::string CreatorText(int creator) {
  if (creator == kManagerModule) return "manager";
  if (creator < 0) return "-";
  return plat::Cp1252ToUtf8(GetModuleName(creator)) + "[" + std::to_string(creator) + "]";
}

int List(const std::vector<std::string>& a) {
  if (a.size() > 1) return Usage("list takes at most one pattern");
  std::string pattern = a.empty() ? "*" : Cp(a[0]);
  struct Item {
    int index;
    VarRecord rec;
    VarInfo info;
  };
  std::vector<Item> items;
  if (!Access()) return Refused("the table cannot be locked");
  for (int i = 0; i < GetMAXVAR(); ++i) {
    const VarRecord& r = GetPtrVar()[i];
    Item it{i, r, {}};
    if (r.name[0] && plat::WildcardMatch(pattern, r.name) && GetVarInfo(i, &it.info)) {
      items.push_back(it);
    }
  }
  Release();
  for (const Item& it : items) {
    const VarRecord& r = it.rec;
    if (g_json) {
      std::string line = JsonLine(r.name, r.type, r.value, r.state);
      line.pop_back();
      std::printf("%s,\"index\":%d,\"creator\":%s}\n", line.c_str(), it.index,
                  JsonString(CreatorText(it.info.creator)).c_str());
    } else {
      std::printf("%5d  %-24s %-5s %-16s %s%s%s\n", it.index, plat::Cp1252ToUtf8(r.name).c_str(),
                  TypeName(r.type).c_str(), ValueText(r.type, r.value).c_str(),
                  CreatorText(it.info.creator).c_str(), r.state == kInError ? " [error]" : "",
                  it.info.ramping ? " [ramp]" : "");
    }
  }
  return 0;
}

int Get(const std::vector<std::string>& a) {
  if (a.empty()) return Usage("get needs a name");
  int rc = 0;
  for (const std::string& name : a) {
    VarRecord r;
    int i = Find(name);
    if (i < 0 || !Snapshot(i, &r)) {
      rc = 1;
      continue;
    }
    std::printf("%s\n", Show(r).c_str());
  }
  return rc;
}

int SetText(int i, const std::string& name, const std::string& utf8) {
  std::string text = Cp(utf8);
  if (text.size() > static_cast<size_t>(kMaxTextLength)) {
    std::fprintf(stderr, "chanctl: %s: the text is cut to its first %d characters\n", name.c_str(),
                 kMaxTextLength);
    text.resize(kMaxTextLength);
  }
  return SetV(i, text.c_str(), true, 0, 0) ? 0 : Refused(name + ": the write was refused");
}

int Set(const std::vector<std::string>& a) {
  bool ramp = a.size() == 5 && a[2] == "--ramp";
  if (a.size() != 2 && !ramp) return Usage("set takes NAME VALUE [--ramp TARGET SECONDS]");
  int i = Find(a[0]);
  if (i < 0) return 1;
  int type = GetTypeV(i);
  if (type == kTypeText) {
    if (ramp) return Usage("a text variable cannot ramp");
    return SetText(i, a[0], a[1]);
  }
  auto value = ParseNumber(a[1]);
  if (!value) return Usage(("not a finite decimal number: " + a[1]).c_str());
  if (type == kTypeOnOff && *value != 0 && *value != 1) {
    if (ramp) return Usage("an on/off variable cannot ramp");
    return Usage((a[0] + " is on/off: it takes 0 or 1").c_str());
  }
  if (type == kTypeOnOff && ramp) return Usage("an on/off variable cannot ramp");
  float target = 0;
  int seconds = 0;
  if (ramp) {
    auto t = ParseNumber(a[3]);
    auto sec = ParseNumber(a[4]);
    if (!t || !sec || *sec < 1 || *sec > 2147483647.0f || *sec != static_cast<float>(static_cast<int>(*sec))) {
      return Usage("--ramp takes a finite number and a whole number of seconds (at least 1)");
    }
    target = *t;
    seconds = static_cast<int>(*sec);
  }
  return SetV(i, &*value, true, target, seconds) ? 0 : Refused(a[0] + ": the write was refused");
}

int Create(const std::vector<std::string>& a) {
  bool shared = a.size() == 3 && a[2] == "shared";
  if ((a.size() != 2 && !shared) || !TypeFromName(a[1]))
    return Usage("create takes NAME num|onoff|text [shared]");
  int i = CreateManagedV(Cp(a[0]).c_str(), TypeFromName(a[1]));
  if (i >= 0 && shared) SetFlagsVoie(i, 1);
  switch (i) {
    case kErrExists: return Refused(a[0] + ": the name is taken");
    case kErrBadName: return Usage((a[0] + ": a name has 1 to 24 characters").c_str());
    case kErrFull: return Refused("the table is full (every row holds a variable; see MaxVar)");
    case kErrNoModule: return Refused("no module entry is free: 48 processes use the table");
    default: return i < 0 ? Refused("the variable could not be made") : 0;
  }
}

int Watch(const std::vector<std::string>& a) {
  if (a.empty()) return Usage("watch needs a name");
  plat::EnsureMessageQueue();
  std::map<int, std::string> last;  // the line last shown per variable
  for (const std::string& name : a) {
    int i = Find(name);
    VarRecord r;
    if (i < 0 || !SetVNotify(i, true, nullptr) || !Snapshot(i, &r)) return 1;
    last[i] = Show(r);
    std::printf("%s\n", Stamped(r).c_str());
  }
  std::fflush(stdout);
  for (;;) {
    plat::Msg m;
    int got = plat::GetMessageTimeout(&m, 500);
    // The manager's end closes the table: say so rather than wait for ever.
    if (got == -2 && GetMAXVAR() == 0) got = 0;
    if (got == 0 || got == -1) {
      std::fprintf(stderr, "chanctl: the variable manager ended\n");
      return 1;
    }
    if (got < 0 || m.message != kMsgChange) continue;
    VarRecord r;
    if (m.wParam >= static_cast<uint64_t>(GetMAXVAR()) || !Snapshot(int(m.wParam), &r)) continue;
    // The message carries the value of its own change; the row may be further on by now.
    uint32_t bits = static_cast<uint32_t>(m.lParam);
    if (r.type != kTypeText) std::memcpy(r.value, &bits, sizeof(bits));
    // A line per change: a write of the value the variable already had shows nothing.
    std::string line = Show(r);
    if (last[int(m.wParam)] == line) continue;
    last[int(m.wParam)] = line;
    std::printf("%s\n", Stamped(r).c_str());
    std::fflush(stdout);
  }
}

int Param(const std::vector<std::string>& a) {
  if (a.size() != 2) return Usage("param takes NAME TEXT");
  int i = Find(a[0]);
  if (i < 0) return 1;
  std::string text = Cp(a[1]);
  if (text.size() > static_cast<size_t>(kMaxTextLength))
    return Usage(("parameters have at most " + std::to_string(kMaxTextLength) + " characters").c_str());
  if (PostParamsV(i, text.c_str())) return 0;
  return Refused("no room for parameters: the instance's " + std::to_string(chanmgr::kParamSlots) +
                 " parameter texts all wait for their drivers to take them");
}

int Remove(const std::vector<std::string>& a) {
  if (a.size() != 1) return Usage("remove takes NAME");
  int i = Find(a[0]);
  return i < 0 ? 1 : (RemoveV(i) ? 0 : Refused(a[0] + ": not removed"));
}

int Rename(const std::vector<std::string>& a) {
  if (a.size() != 2) return Usage("rename takes OLD NEW");
  int i = Find(a[0]);
  if (i < 0) return 1;
  return RenameV(i, Cp(a[1]).c_str()) ? 0 : Refused(a[1] + ": taken or not a valid name");
}

int Modules(const std::vector<std::string>& a) {
  if (!a.empty()) return Usage("modules takes no argument");
  if (!g_json) std::printf("ID  NAME                     PID      FLAGS  SESSION  STATE     VARS\n");
  for (int id = 0; id < kMaxModules; ++id) {
    ModuleInfo m;
    if (id == GetIdModule() || !GetModuleInfo(id, &m)) continue;  // not this tool itself
    const char* state = m.released ? "released" : m.loaded ? "loaded" : "starting";
    if (g_json) {
      std::printf("{\"id\":%d,\"name\":%s,\"pid\":%d,\"flags\":%u,\"session\":%d,\"state\":\"%s\","
                  "\"variables\":%d}\n",
                  id, JsonString(m.name).c_str(), m.pid, m.flags, m.session, state, m.created);
    } else {
      std::printf("%2d  %-24s %-8d %-6u %-8d %-9s %d\n", id, plat::Cp1252ToUtf8(m.name).c_str(),
                  m.pid, m.flags, m.session, state, m.created);
    }
  }
  return 0;
}

// Prints the whole lines of the journal from offset on; gives the offset after the last one.
uint64_t PrintFrom(const std::string& path, uint64_t offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string line;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line still being written: it comes whole with the next look
    std::printf("%s\n", plat::Cp1252ToUtf8(line).c_str());
    offset += line.size() + 1;
  }
  std::fflush(stdout);
  return offset;
}

int Journal(const std::vector<std::string>& a) {
  bool follow = a.size() == 1 && a[0] == "-f";
  if (!a.empty() && !follow) return Usage("journal takes only -f");
  std::string path = GetJournalPath();
  uint64_t offset = PrintFrom(path, 0);
  std::optional<plat::FileInfo> seen = plat::GetFileInfo(path);
  while (follow) {
    plat::Sleep(200);
    std::optional<plat::FileInfo> now = plat::GetFileInfo(path);
    if (!now) continue;
    // Rotated (a file made anew, or shorter than what was read): the new file from its start.
    if (!seen || now->creationTime != seen->creationTime || now->size < offset) offset = 0;
    seen = now;
    if (now->size > offset) offset = PrintFrom(path, offset);
  }
  return 0;
}

// A module id from an id or a name borne by one module; -1 after saying why.
int ModuleId(const std::string& text, int* rc) {
  char* end = nullptr;
  long id = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && *end == 0) {
    if (id >= 0 && id < kMaxModules && *GetModuleName(static_cast<int>(id))) return int(id);
    *rc = Refused("no module " + text);
    return -1;
  }
  int found = -1, count = 0;
  for (int m = 0; m < kMaxModules; ++m) {
    if (*GetModuleName(m) && plat::Cp1252EqualNoCase(GetModuleName(m), Cp(text))) {
      found = m;
      ++count;
    }
  }
  if (count == 1) return found;
  *rc = count == 0 ? Refused("no module named " + text)
                   : Usage((text + ": several modules bear this name; give the id").c_str());
  return -1;
}

int ToModule(const std::vector<std::string>& a, const char* cmd) {
  if (a.size() != 1) return Usage((std::string(cmd) + " takes MODULE").c_str());
  int rc = 0;
  int id = ModuleId(a[0], &rc);
  if (id < 0) return rc;
  bool ok = std::strcmp(cmd, "release") == 0
                ? ReleaseModule(id)
                : PostModuleMessage(id, std::strcmp(cmd, "quit") == 0 ? kMsgQuit : kMsgShow);
  return ok ? 0 : Refused(a[0] + ": the module has no message thread or its queue is full");
}

// The words of a command's own syntax that look like options: set's --ramp, journal's -f.
bool CommandWord(const std::string& a, const std::vector<std::string>& args) {
  const std::string cmd = args.empty() ? "" : args.front();
  return (a == "--ramp" && cmd == "set") || (a == "-f" && cmd == "journal");
}

// Options may stand before or after the command; "--" ends them, so that a value may begin with
// '-'. A negative number is a value, not an option.
int ParseOptions(int argc, char** argv, std::vector<std::string>* args) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      return Usage(nullptr);
    } else if (options && (a == "-j" || a == "--json")) {
      g_json = true;
    } else if (options && a.size() > 1 && a[0] == '-' && !ParseNumber(a) && !CommandWord(a, *args)) {
      return Usage(("unknown option " + a).c_str());
    } else {
      args->push_back(a);
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (int rc = ParseOptions(argc, argv, &args); rc >= 0) return rc;
  if (args.empty()) return Usage("no command");
  std::string cmd = args.front();
  args.erase(args.begin());
  using Fn = int (*)(const std::vector<std::string>&);
  struct Command {
    const char* name;
    Fn fn;
  };
  static const Command commands[] = {
      {"list", List},     {"get", Get},       {"set", Set},         {"create", Create},
      {"watch", Watch},   {"param", Param},   {"remove", Remove},   {"rename", Rename},
      {"modules", Modules}, {"journal", Journal},
  };
  const Command* found = nullptr;
  for (const Command& c : commands) found = cmd == c.name ? &c : found;
  bool toModule = cmd == "quit" || cmd == "show" || cmd == "release";
  if (!found && !toModule) return Usage(("unknown command " + cmd).c_str());
  if (GetMAXVAR() == 0) {
    return Refused("no variable manager runs for instance \"" + plat::InstanceName() + "\"");
  }
  try {
    return toModule ? ToModule(args, cmd.c_str()) : found->fn(args);
  } catch (const BadText& bad) {
    return Usage((bad.text + ": a character has no cp1252 form (the table's code page)").c_str());
  }
}
