#include "drivers/probe485/probe_window.h"

#include <cstdio>

namespace probe485 {
namespace {

int RegisteredTemplate() {
  ui::ResourceSet& r = ui::AppModule().Resources();
  if (!r.Dialog(kWindowDialogId)) r.AddDialog(kWindowDialogId, WindowTemplate());
  return kWindowDialogId;
}

}  // namespace

ui::DialogTemplate WindowTemplate() {
  using namespace ui;
  DialogTemplate t;
  t.caption = "Probe485 v 1.2";
  t.font = Font{"Verdana", 8};
  t.w = 200;
  t.h = 100;
  t.style = wstyle::Visible | wstyle::ModalFrame | wstyle::Centered;
  t.controls = {
      {kNoId, Kind::Icon, "#1", 7, 7, 20, 20, 0},
      {kNoId, Kind::Static,
       "Pilote pour Vaisala mode RS 485\nD\xE9" "velopp\xE9" " initialement pour le modele HMT337.\n\n"
       "Utilisez le fichier QR_Probe485.ini pour la configuration du pilote.",
       34, 7, 160, 48, 0},
      {kCountersText, Kind::Static, "", 7, 62, 186, 10, 0},
      {kResetButton, Kind::Button, "raz", 7, 80, 40, 14, 0},
      {IDOK, Kind::Button, "OK", 150, 80, 43, 14, style::DefPush},
  };
  return t;
}

std::string CountersText(ExchangeCounters::Figures f) {
  char text[96];
  std::snprintf(text, sizeof text, "Total Com: %i dont %i OK et %i avec erreurs", static_cast<int>(f.total),
                static_cast<int>(f.good), static_cast<int>(f.total - f.good));
  return text;
}

TProbeWindow::TProbeWindow(ExchangeCounters& counters) : ui::Dialog(nullptr, RegisteredTemplate()), counters_(counters) {
  OnTimer([this](int id) {
    if (id == kRefreshTimer) Refresh();
  });
  OnCommand(kResetButton, [this] {
    counters_.Reset();
    Refresh();
  });
}

void TProbeWindow::SetupWindow() {
  ui::Dialog::SetupWindow();
  SetTimer(kRefreshTimer, kRefreshMs);
  Refresh();
}

void TProbeWindow::Refresh() { SetItemText(kCountersText, CountersText(counters_.Read())); }

void ShowProbeWindow(ExchangeCounters& counters) {
  TProbeWindow w(counters);
  w.Execute();
}

}  // namespace probe485
