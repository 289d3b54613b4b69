#include "tunereg/tunereg_dialog.h"

#include <cstdio>

#include "tunereg/engine_signal.h"
#include "ui/message_box.h"

namespace tunereg {
namespace {

// Template 1 and bitmap 1 join the application module before the first window is made.
int RegisteredTemplate() {
  ui::ResourceSet& r = ui::AppModule().Resources();
  if (!r.Dialog(kTuneregDialogId)) r.AddDialog(kTuneregDialogId, TuneregTemplate());
  if (!r.GetBitmap(1)) r.AddBitmap(1, TuneregBackground());
  return kTuneregDialogId;
}

std::string RowText(const char* format, const LevelEntry& e) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, static_cast<double>(e.low), static_cast<double>(e.high));
  return buf;
}

}  // namespace

ui::DialogTemplate TuneregTemplate() {
  using namespace ui;
  DialogTemplate t;
  t.caption = "Tunereg";  // the regulation file, once known
  t.font = Font{"Verdana", 8};
  t.w = 256;
  t.h = 218;
  t.style = wstyle::Visible | wstyle::ModalFrame | wstyle::Centered;
  t.controls = {
      {kNoId, Kind::GroupBox, "Action", 7, 4, 118, 188, 0},
      {kActionSlider, Kind::Trackbar, "", 20, 16, 24, 96, style::Ticks},
      {kNoId, Kind::Static, "Highest level", 48, 18, 72, 8, 0},
      {kNoId, Kind::Static, "Lowest level", 48, 102, 72, 8, 0},
      {kActionText, Kind::Edit, "", 14, 116, 104, 12, style::ReadOnly | style::Center},
      {kNoId, Kind::Static, "Low powered systems need strong action to increase speed/accuracy", 12, 134, 108,
       26, 0},
      {kNoId, Kind::Static, "High powered systems need less action to preserve stability.", 12, 162, 108, 26,
       0},
      {kNoId, Kind::GroupBox, "Speed", 131, 4, 118, 188, 0},
      {kSpeedSlider, Kind::Trackbar, "", 144, 16, 24, 96, style::Ticks},
      {kNoId, Kind::Static, "Fastest speed", 172, 18, 72, 8, 0},
      {kNoId, Kind::Static, "Slowest speed", 172, 102, 72, 8, 0},
      {kSpeedText, Kind::Edit, "", 138, 116, 104, 12, style::ReadOnly | style::Center},
      {kNoId, Kind::Static, "Fast systems need fast regulation speed with low derivative action.", 136, 134,
       108, 26, 0},
      {kNoId, Kind::Static, "Slow systems need slow regulation speed with high derivative action.", 136, 162,
       108, 26, 0},
      {IDOK, Kind::Button, "OK", 72, 198, 50, 14, style::DefPush},
      {IDCANCEL, Kind::Button, "Cancel", 134, 198, 50, 14, 0},
  };
  return t;
}

// A soft green, light at the bottom, in 256 colours at most (one per row band).
ui::Bitmap TuneregBackground() {
  ui::Bitmap b;
  b.width = 1;
  b.height = 400;
  for (int y = 0; y < b.height; ++y) {
    int t = y * 40 / (b.height - 1);
    b.pixels.push_back(ui::MakeRgb(188 + t, 222 + t / 2, 176 + t));
  }
  return b;
}

TDialogF::TDialogF(Tuning tuning) : TDialogh(nullptr, RegisteredTemplate()), t_(std::move(tuning)) {
  OnNotify(ui::Notify::Any, kActionSlider, [this] { SliderNotified(); });
  OnNotify(ui::Notify::Any, kSpeedSlider, [this] { SliderNotified(); });
}

void TDialogF::SetupWindow() {
  TDialogh::SetupWindow();
  SetBkgndColor(ui::MakeRgb(210, 235, 200));
  SetCaption(t_.regulPath);
  actionRow_ = ClosestRow(t_.action, static_cast<double>(t_.values.ckaMin) * t_.values.ckaMax);
  speedRow_ = ClosestRow(t_.speed, static_cast<double>(t_.values.tRegMin) * t_.values.tRegMax);
  TrackSetRange(kActionSlider, 0, t_.action.count - 1);
  TrackSetPos(kActionSlider, PositionOfRow(t_.action, actionRow_));
  TrackSetRange(kSpeedSlider, 0, t_.speed.count - 1);
  TrackSetPos(kSpeedSlider, PositionOfRow(t_.speed, speedRow_));
}

void TDialogF::SliderNotified() {
  actionRow_ = RowOfPosition(t_.action, TrackGetPos(kActionSlider));
  speedRow_ = RowOfPosition(t_.speed, TrackGetPos(kSpeedSlider));
  SetItemText(kActionText, RowText("%.1f - %.1f", t_.action.rows[actionRow_]));
  SetItemText(kSpeedText, RowText("%.0fs - %.0fs", t_.speed.rows[speedRow_]));
}

void TDialogF::CloseWindow(int code) {
  if (code == ui::IDOK) {
    if (!WriteRegulFile(t_.regulPath, t_.action.rows[actionRow_], t_.speed.rows[speedRow_])) {
      // Nothing was written: the engine is not told, and the user must know.
      ui::MessageBox(nullptr, "Cannot write " + t_.regulPath, "Tunereg.exe",
                     ui::mb::IconStop | ui::mb::Topmost);
    } else if (!SignalCompile(t_.supervised, t_.regulFolder)) {
      std::fprintf(stderr, "Tunereg: cannot mark %sScript.conf as changed\n", t_.regulFolder.c_str());
    }
  }
  TDialogh::CloseWindow(code);
}

}  // namespace tunereg
