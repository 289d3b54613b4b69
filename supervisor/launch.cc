// Starting a program for an equipment while the progress window blinks.
#include <atomic>
#include <thread>

#include "supervisor/supervisor.h"
#include "supervisor/windows.h"

namespace supervisor {
namespace {

constexpr uint32_t kFirstIdleMs = 2000;
constexpr uint32_t kSecondIdleMs = 20000;
constexpr uint32_t kProgressShownMs = 50;
constexpr uint32_t kProgressOpenLimitMs = 2000;

}  // namespace

bool Supervisor::LaunchProgram(const std::string& commandLine, const std::string& workingDir) {
  Tdd progress;
  std::atomic<bool> ended{false};
  std::thread window([&] {
    progress.Execute();
    ended = true;
  });
  deps_.clock->SleepMs(kProgressShownMs);
  // A window that cannot show (no display, nobody to see it) closes at once: no waiting then.
  for (uint32_t waited = 0; !ended && !progress.WaitOpen(10) && waited < kProgressOpenLimitMs;) waited += 10;
  Desktop::Started p = deps_.desktop->Start(commandLine, workingDir);
  progress.SetTopmost(false);
  if (p.pid) deps_.desktop->WaitIdle(p.pid, kFirstIdleMs);
  progress.Destroy(ui::IDCANCEL);
  window.join();
  if (!p.pid) return false;
  deps_.desktop->WaitIdle(p.pid, kSecondIdleMs);
  if (!deps_.desktop->StillRunning(p)) return true;
  for (const plat::TopWindow& w : deps_.desktop->Windows()) {
    if (w.pid != p.pid || !w.visible) continue;
    if (w.minimized) deps_.desktop->Restore(w.id);
    deps_.desktop->Foreground(w.id);
  }
  return true;
}

}  // namespace supervisor
