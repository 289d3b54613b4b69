#include "svcstart/system_host.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/files.h"
#include "svcstart/wait_dialog.h"
#include "ui/headless.h"
#include "ui/message_box.h"

namespace svcstart {
namespace {

constexpr uint32_t kDisableWaitMs = 30000;

void Journal(const std::string& line) { std::fprintf(stderr, "Svcstart: %s\n", line.c_str()); }

}  // namespace

std::optional<CallFailure> SystemHost::ReportRunning() { return NotifySystemd("READY=1"); }

void SystemHost::ReportStopped() {
  if (auto f = NotifySystemd("STOPPING=1")) Journal("cannot tell systemd the end: " + f->text);
}

std::optional<CallFailure> SystemHost::PrepareDisplay() { return display_.Prepare(); }

void SystemHost::RestoreDisplay() { display_.Restore(); }

void SystemHost::ShowError(const CallFailure& f) {
  std::string text = ErrorReportText(f);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (XDisplay::Configured() && ui::ActiveBackend() == ui::BackendKind::Fltk)
    ui::MessageBox(nullptr, text, "Svcstart", ui::mb::ServiceNotification | ui::mb::IconInformation);
}

StartSettings SystemHost::ReadSettings() {
  std::string dir = plat::ModuleDirectory();
  if (!plat::SetCurrentDirectory(dir)) Journal("cannot make " + dir + " the current folder");
  return ReadStartSettings(dir);
}

bool SystemHost::Countdown(const StartSettings& s) {
  Journal("countdown for " + s.appName + ": " + s.app);
  bool go = RunCountdown(s);
  if (!go) Journal("stopped during the countdown");
  return go;
}

Host::ProcessId SystemHost::Start(const std::string& commandLine) {
  // No handle of ours is meant for the program: none is passed on.
  plat::Process p = plat::StartProcess(commandLine, plat::GetCurrentDirectory(), false);
  if (!p.Valid()) {
    Journal("cannot start " + commandLine);
    return 0;
  }
  Journal("started " + commandLine);
  ProcessId id = p.Pid();
  processes_[id] = std::move(p);
  return id;
}

bool SystemHost::WaitIdle(ProcessId p, uint32_t timeoutMs) { return WaitTreeIdle(p, timeoutMs); }

int SystemHost::WaitExit(ProcessId p) {
  plat::Process& proc = processes_[p];
  proc.Wait(plat::kInfinite);
  int code = proc.ExitCode();
  processes_.erase(p);
  Journal("the program ended with exit code " + std::to_string(code));
  return code;
}

bool SystemHost::Running(ProcessId p) {
  auto it = processes_.find(p);
  return it != processes_.end() && it->second.StillRunning();
}

void SystemHost::End(ProcessId p) {
  auto it = processes_.find(p);
  if (it == processes_.end()) return;
  it->second.Kill();
  processes_.erase(it);
}

void SystemHost::Release(ProcessId p) { processes_.erase(p); }

void SystemHost::RemoveService() {
  std::string command = std::string("systemctl disable ") + kServiceUnit;
  plat::Process p = plat::StartProcess(command, {}, false);
  if (!p.Valid() || !p.Wait(kDisableWaitMs) || p.ExitCode() != 0)
    Journal("could not disable " + std::string(kServiceUnit));
  else
    Journal(std::string(kServiceUnit) + " disabled: it will not start at the next boot");
}

uint64_t SystemHost::Foreground() { return display_.TopWindow(); }

bool SystemHost::HasDisplay() { return XDisplay::Configured(); }

void SystemHost::Sleep(uint32_t ms) { plat::Sleep(ms); }

uint32_t SystemHost::NowMs() { return plat::timeGetTime(); }

}  // namespace svcstart
