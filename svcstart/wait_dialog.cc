#include "svcstart/wait_dialog.h"

#include <cstdlib>
#include <mutex>

#include "ui/headless.h"
#include "ui/resources.h"

namespace svcstart {

ui::DialogTemplate WaitTemplate() {
  using ui::Kind;
  namespace st = ui::style;
  ui::DialogTemplate t;
  t.caption = "Svcstart v2";
  t.font = {"MS Sans Serif", 8};
  t.w = 183;
  t.h = 77;
  t.style = ui::wstyle::Visible | ui::wstyle::ModalFrame | ui::wstyle::Centered | ui::wstyle::Foreground;
  t.controls = {
      {kIdTopBand, Kind::EtchedFrame, "", 4, 4, 175, 22, 0},
      {kIdAppName, Kind::Static, "", 8, 8, 167, 8, st::Center},
      {ui::kNoId, Kind::Static, "Launching ...", 8, 16, 167, 8, st::Center},
      {ui::kNoId, Kind::EtchedFrame, "", 4, 28, 175, 26, 0},
      {ui::kNoId, Kind::Static, "Login :", 8, 31, 28, 8, 0},
      {kIdUser, Kind::Static, " -", 38, 31, 137, 8, 0},
      {ui::kNoId, Kind::Static, "Run   :", 8, 42, 28, 8, 0},
      {kIdCommand, Kind::Static, "", 38, 42, 137, 8, 0},
      {kIdProgress, Kind::Progress, "", 4, 58, 120, 14, 0},
      {kIdStop, Kind::Button, "STOP", 129, 58, 50, 14, 0},
  };
  return t;
}

namespace {
int RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] { ui::AppModule().Resources().AddDialog(kWaitTemplate, WaitTemplate()); });
  return kWaitTemplate;
}
}  // namespace

TDialogWait::TDialogWait(const StartSettings& s) : ui::Dialog(nullptr, RegisterTemplate()), settings_(s) {
  OnTimer([this](int id) {
    if (id == kCountdownTimer) Tick();
  });
}

void TDialogWait::SetupWindow() {
  ui::Dialog::SetupWindow();
  SetItemText(kIdAppName, settings_.appName);
  SetItemText(kIdCommand, settings_.app);
  if (!settings_.user.empty()) SetItemText(kIdUser, settings_.user);
  ProgressSetRange(kIdProgress, 0, 100);
  SetTimer(kCountdownTimer, kTickMs);
}

void TDialogWait::CleanupWindow() {
  KillTimer(kCountdownTimer);
  ui::Dialog::CleanupWindow();
}

void TDialogWait::Tick() {
  ++counter_;
  ProgressSetPos(kIdProgress, 10 * counter_);
  if (counter_ > kLastTick) {
    go_ = true;
    KillTimer(kCountdownTimer);
    CloseWindow(ui::IDOK);
  }
}

bool RunCountdown(const StartSettings& s) {
  // A window model nobody answers would close at once; this one has to count down.
  const char* script = std::getenv("QR_UI_ANSWERS");
  if (ui::ActiveBackend() == ui::BackendKind::Headless && !(script && *script)) ui::headless::SetDriven(true);
  TDialogWait w(s);
  w.Execute();
  return w.Go();
}

}  // namespace svcstart
