#include "supervisor/desktop.h"

#include "platform/files.h"
#include "platform/process.h"

namespace supervisor {
namespace {

class X11Desktop : public Desktop {
 public:
  std::vector<plat::TopWindow> Windows() override { return plat::ListTopWindows(); }
  void Restore(plat::WindowId w) override { plat::RestoreWindow(w); }
  void Activate(plat::WindowId w) override { plat::ActivateWindow(w); }
  void Foreground(plat::WindowId w) override { plat::ForegroundWindow(w); }
  void Close(plat::WindowId w) override { plat::CloseWindow(w); }

  Started Start(const std::string& commandLine, const std::string& workingDir) override {
    auto p = std::make_shared<plat::Process>(plat::StartProcess(commandLine, workingDir, false));
    if (!p->Valid()) return {};
    return {p->Pid(), p};
  }
  bool WaitIdle(int pid, uint32_t timeoutMs) override {
    return plat::WaitForInputIdle(pid, timeoutMs);
  }
  bool StillRunning(const Started& p) override {
    return p.handle && static_cast<plat::Process*>(p.handle.get())->StillRunning();
  }
};

}  // namespace

std::unique_ptr<Desktop> RealDesktop() { return std::make_unique<X11Desktop>(); }

void EnterProgramDirectory() { plat::SetCurrentDirectory(plat::ModuleDirectory()); }

}  // namespace supervisor
