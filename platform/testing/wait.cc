#include "platform/testing/wait.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace plat::testing {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool WaitForFile(const std::string& path, plat::Process& maker, int timeoutMs) {
  return WaitUntil([&] { return std::filesystem::exists(path) || !maker.StillRunning(); }, timeoutMs) &&
         maker.StillRunning();
}

}  // namespace plat::testing
