#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/windows_x11.h"
#include "svcstart/system_services.h"

namespace svcstart {
namespace {

// Parent of each running process, from /proc/<pid>/stat (the field after the command's ')').
std::multimap<pid_t, pid_t> ChildrenByParent() {
  std::multimap<pid_t, pid_t> children;
  DIR* d = opendir("/proc");
  if (!d) return children;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) continue;
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) == 2)
      children.emplace(pid_t(ppid), pid_t(pid));
  }
  closedir(d);
  return children;
}

std::set<pid_t> Tree(pid_t root) {
  auto children = ChildrenByParent();
  std::set<pid_t> tree{root};
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    pid_t p = todo.back();
    todo.pop_back();
    auto [b, e] = children.equal_range(p);
    for (auto it = b; it != e; ++it)
      if (tree.insert(it->second).second) todo.push_back(it->second);
  }
  return tree;
}

}  // namespace

bool WaitTreeIdle(int pid, uint32_t timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<plat::TopWindow> windows = plat::ListTopWindows();
    if (!windows.empty()) {
      std::set<pid_t> tree = Tree(pid);
      for (const plat::TopWindow& w : windows)
        if (w.visible && tree.count(w.pid)) return true;
    }
    if (plat::ProcessStartTime(pid) == 0u || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace svcstart
