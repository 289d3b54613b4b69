// TDialogWait: the countdown shown before the program starts. It fills in the application name,
// the command line and the user, then moves its progress bar every 500 ms; after the 11th tick it
// closes with the go flag set. "STOP" closes it without.
#pragma once
#include "svcstart/settings.h"
#include "ui/dialog.h"

namespace svcstart {

constexpr int kWaitTemplate = 1;
constexpr int kIdTopBand = 103;
constexpr int kIdAppName = 200;
constexpr int kIdUser = 102;
constexpr int kIdCommand = 104;
constexpr int kIdProgress = 101;
constexpr int kIdStop = ui::IDCANCEL;
constexpr int kCountdownTimer = 1;
constexpr uint32_t kTickMs = 500;
constexpr int kLastTick = 10;  // the counter passing it ends the countdown

ui::DialogTemplate WaitTemplate();

class TDialogWait : public ui::Dialog {
 public:
  explicit TDialogWait(const StartSettings& s);
  void SetupWindow() override;
  void CleanupWindow() override;
  bool Go() const { return go_; }

 private:
  void Tick();
  const StartSettings& settings_;
  int counter_ = 0;
  bool go_ = false;
};

// Runs the countdown modally; true when it ran to its end. Without a display the window is
// only a model, which still counts down unless the run is scripted (QR_UI_ANSWERS).
bool RunCountdown(const StartSettings& s);

}  // namespace svcstart
