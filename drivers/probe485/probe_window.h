// The driver's window, shown on request of the variable manager: what the driver is for, and the
// bus exchanges counted since the start (or the last "raz"), refreshed every 200 ms.
#pragma once
#include <string>

#include "drivers/probe485/probe_network.h"
#include "ui/dialog.h"

namespace probe485 {

constexpr int kWindowDialogId = 1;
constexpr int kCountersText = 200;
constexpr int kResetButton = 101;
constexpr int kRefreshTimer = 1;
constexpr uint32_t kRefreshMs = 200;

ui::DialogTemplate WindowTemplate();

// "Total Com: %i dont %i OK et %i avec erreurs".
std::string CountersText(ExchangeCounters::Figures f);

class TProbeWindow : public ui::Dialog {
 public:
  // Template 1 of the application module (registered on first use).
  explicit TProbeWindow(ExchangeCounters& counters);
  void SetupWindow() override;

 private:
  void Refresh();
  ExchangeCounters& counters_;
};

// Shows the window modally; returns when the user closed it.
void ShowProbeWindow(ExchangeCounters& counters);

}  // namespace probe485
