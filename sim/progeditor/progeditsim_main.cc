// progeditsim: a stand-in for the program editor, for the test-program plug-ins. It holds one
// test program read from a text file, creates "Prog_PlugIn", answers the plug-ins' requests in
// it, saves every change back, logs what happens and starts the plug-in it is given.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/thread_queue.h"
#include "sim/progeditor/test_program.h"

namespace {

constexpr const char* kUsage =
    "Usage: progeditsim --program FILE [OPTIONS] [--] [PLUGIN [ARGUMENTS...]]\n"
    "A stand-in for the program editor: creates the text variable Prog_PlugIn, answers the\n"
    "requests a plug-in writes there on the test program of FILE, saves each change back and,\n"
    "when given a PLUGIN, starts it (a program path and its arguments) and ends when it ends.\n"
    "After \"EnProgW=1\" (the user closed the plug-in) it ends the plug-in it started.\n"
    "\n"
    "  --program FILE  the test program (see sim/progeditor/test_program.h for the format)\n"
    "  --save FILE     where changes are saved (default: the program file itself)\n"
    "  --log FILE      append one line per event: ready, start, request, answer, command,\n"
    "                  removed, plugin-exit (fields separated by tabs)\n"
    "  --fault NAME    none, silent (no answer), echo (the answer is the request),\n"
    "                  noduree (segment answers without duree=), shape (channels answer one\n"
    "                  segment less), slow (requests are read 50 ms after they came),\n"
    "                  vanish (Prog_PlugIn goes away at the next request instead of an answer)\n"
    "  --stay          keep running after the plug-in ended\n"
    "  --help          this text\n"
    "\n"
    "Commands on standard input, one a line: set CHANNEL SEG VALUE, duration SEG SECONDS,\n"
    "count N, fault NAME, remove (Prog_PlugIn goes away), show, quit.\n"
    "Exit codes: 0 done, 1 Prog_PlugIn cannot be made or the plug-in cannot start, 2 bad usage\n"
    "or program file.\n";

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

struct Args {
  std::string program, save, log;
  progeditor::Fault fault = progeditor::Fault::None;
  bool stay = false;
  std::vector<std::string> plugin;
};

int Usage(const std::string& why) {
  std::fprintf(stderr, "progeditsim: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Windows command-line quoting of one word, as the process layer splits it again.
std::string Quote(const std::string& w) {
  if (!w.empty() && w.find_first_of(" \t\"") == std::string::npos) return w;
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : w) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}

class Editor {
 public:
  Editor(Args args, progeditor::TestProgram p) : args_(std::move(args)), program_(std::move(p)) {
    fault_ = args_.fault;
  }

  int Run() {
    handle_ = CreateV("Prog_PlugIn", kTypeText, false);
    if (handle_ < 0) {
      std::fprintf(stderr, "progeditsim: cannot create Prog_PlugIn (another editor runs?)\n");
      return 1;
    }
    // Each request wakes the loop at once; the editor's own answers do not.
    bool notified = SetVNotify(handle_, true, nullptr) && DisableAutoNotify(handle_, nullptr);
    Log("ready\t" + std::to_string(handle_));
    if (!args_.plugin.empty() && !StartPlugin()) return 1;
    StartReader();
    while (!g_stop) {
      plat::Msg m;
      if (notified) plat::GetMessageTimeout(&m, 20);
      else plat::Sleep(1);
      if (GetMAXVAR() == 0) {  // the variable manager ended: so does the exchange
        Log("manager-gone");
        break;
      }
      Serve();
      Commands();
      if (plugin_.Valid() && !plugin_.StillRunning()) {
        Log("plugin-exit\t" + std::to_string(plugin_.ExitCode()));
        plugin_ = plat::Process();
        if (!args_.stay) break;
      }
    }
    if (plugin_.Valid() && plugin_.StillRunning()) plugin_.Kill();
    return 0;
  }

 private:
  void Log(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (args_.log.empty()) return;
    if (FILE* f = std::fopen(args_.log.c_str(), "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }

  bool StartPlugin() {
    std::string cmd;
    for (const std::string& w : args_.plugin) cmd += (cmd.empty() ? "" : " ") + Quote(w);
    plugin_ = plat::StartProcess(cmd);
    if (!plugin_.Valid()) {
      std::fprintf(stderr, "progeditsim: cannot start %s\n", cmd.c_str());
      return false;
    }
    Log("start\t" + cmd + "\t" + std::to_string(plugin_.Pid()));
    return true;
  }

  void Serve() {
    if (removed_) return;
    char buf[200] = {};
    if (GetV(handle_, buf, sizeof buf) == 0) return;
    std::string text = buf;
    if (text == lastSeen_) return;
    if (fault_ == progeditor::Fault::Slow) {
      // A busy editor: whatever the plug-in writes meanwhile replaces what it wrote before.
      plat::Sleep(50);
      if (GetV(handle_, buf, sizeof buf) == 0) return;
      text = buf;
    }
    Log("request\t" + text);
    if (fault_ == progeditor::Fault::Vanish) {
      Remove();
      return;
    }
    progeditor::Reply r = progeditor::HandleRequest(program_, text, fault_);
    lastSeen_ = text;
    if (r.answered) {
      SetV(handle_, r.text.c_str(), false, 0.0f, 0);
      lastSeen_ = r.text;
      Log("answer\t" + r.text);
    }
    if (r.changed) Save();
    if (text == "EnProgW=1" && plugin_.Valid() && plugin_.StillRunning()) {
      Log("closing-plugin");
      plugin_.Kill();
    }
  }

  // The plug-in's next read of the variable finds it gone.
  void Remove() {
    if (!removed_) CloseV(handle_, true);
    removed_ = true;
    Log("removed");
  }

  void Save() {
    const std::string& path = args_.save.empty() ? args_.program : args_.save;
    if (!plat::WriteFileAtomic(path, progeditor::FormatProgram(program_)))
      std::fprintf(stderr, "progeditsim: cannot save %s\n", path.c_str());
  }

  void StartReader() {
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard<std::mutex> lock(mu_);
        lines_.push_back(line);
      }
    }).detach();
  }

  void Commands() {
    std::deque<std::string> lines;
    {
      std::lock_guard<std::mutex> lock(mu_);
      lines.swap(lines_);
    }
    for (const std::string& line : lines) {
      Log("command\t" + line);
      if (line == "quit") {
        g_stop = true;
      } else if (line == "remove") {
        Remove();
      } else {
        progeditor::CommandResult r = progeditor::ApplyCommand(program_, fault_, line);
        std::printf("%s\n", r.text.c_str());
        std::fflush(stdout);
        if (r.changed) Save();
      }
    }
  }

  Args args_;
  progeditor::TestProgram program_;
  progeditor::Fault fault_;
  int handle_ = -1;
  bool removed_ = false;
  std::string lastSeen_;
  plat::Process plugin_;
  std::mutex mu_;
  std::deque<std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
  Args a;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--program" || arg == "--save" || arg == "--log" || arg == "--fault") {
      const char* v = value();
      if (!v) return Usage(arg + " needs a value");
      if (arg == "--program") a.program = v;
      else if (arg == "--save") a.save = v;
      else if (arg == "--log") a.log = v;
      else if (auto f = progeditor::ParseFault(v)) a.fault = *f;
      else return Usage(std::string("unknown fault '") + v + "'");
    } else if (arg == "--stay") {
      a.stay = true;
    } else if (arg == "--") {
      ++i;
      break;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage("unknown option '" + arg + "'");
    } else {
      break;
    }
  }
  for (; i < argc; ++i) a.plugin.push_back(argv[i]);
  if (a.program.empty()) return Usage("--program is required");
  auto text = plat::ReadWholeFile(a.program);
  if (!text) return Usage("cannot read " + a.program);
  std::string error;
  auto program = progeditor::ParseProgram(*text, &error);
  if (!program) return Usage(a.program + ": " + error);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  return Editor(std::move(a), std::move(*program)).Run();
}
