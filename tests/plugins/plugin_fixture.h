// The plug-ins against the program editor stand-in (progeditsim, a real process) on a private
// variable manager. The stand-in takes its commands on a pipe and logs every request it gets.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/test_temp_dir.h"

namespace plugin_test {

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string Bin(const std::string& name) { return std::string(QR_BIN_DIR) + "/" + name; }

// A three-chamber program of the expected shape; lines can be replaced by channel name.
inline std::string ShockplanProgram(const std::string& defrost = "channel DefrostCycle 0 999 100 100 100",
                                    const std::string& cycles = "channel Cycles 0 9999 10",
                                    const std::string& froid = "channel ConsFroid -80 20 -40 -40 -40") {
  return "segments 3600 3600 60\n"
         "count 10\n"
         "channel ConsNacelle -80 220 -40 150 -40\n"
         "channel ConsChaud 40 220 150 150 150\n" +
         froid + "\nchannel Nacelle-Froi -80 20 -40 -40 -40\n" + defrost + "\n" + cycles + "\n";
}

// A hot/cold program: hot 120 (+5), cold -40 (-10), 30 and 45 minutes, 25 cycles.
inline std::string ShockeditProgram() {
  return "segments 1800 2700\ncount 25\n"
         "channel conschaud -80 200 120 125\n"
         "channel consfroid -100 20 -50 -40\n";
}

// The stand-in, started on a program text with more arguments (faults, the plug-in to start).
class Editor {
 public:
  Editor(const plat::testing::TempDir& dir, const std::string& program,
         const std::vector<std::string>& args = {})
      : program_(dir.Write("program.prg", program)), log_(dir / "editor.log") {
    // The stand-in ends with the plug-in it started: a command after that must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    std::string cmd = "exec " + Bin("progeditsim") + " --program " + program_ + " --log " + log_;
    for (const std::string& a : args) cmd += " '" + a + "'";
    pipe_ = popen((cmd + " >/dev/null").c_str(), "w");
  }
  ~Editor() { Close(); }

  // Prog_PlugIn is there (with a plug-in to start: it has been started).
  bool Ready() { return pipe_ && WaitUntil([&] { return Starts("ready\t"); }); }
  void Send(const std::string& line) {
    if (!pipe_) return;
    std::fputs((line + "\n").c_str(), pipe_);
    std::fflush(pipe_);
  }
  // Ends the stand-in (it ends the plug-in it started) and gives its exit status.
  int Close() {
    if (!pipe_) return -1;
    Send("quit");
    int status = pclose(pipe_);
    pipe_ = nullptr;
    return status;
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::istringstream in(plat::testing::ReadBytes(log_));
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  // The requests received, in order.
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    for (const std::string& l : Lines())
      if (l.rfind("request\t", 0) == 0) out.push_back(l.substr(8));
    return out;
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }
  bool Starts(const std::string& prefix) const {
    for (const std::string& l : Lines())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  bool HasRequest(const std::string& r) const { return Has("request\t" + r); }
  const std::string& ProgramFile() const { return program_; }

 private:
  std::string program_, log_;
  FILE* pipe_ = nullptr;
};

// Requests from index `from` on.
inline std::vector<std::string> After(const std::vector<std::string>& all, size_t from) {
  return from < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(from), all.end())
                           : std::vector<std::string>{};
}

class PlugInTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(instance_.Ready()); }
  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
};

}  // namespace plugin_test
