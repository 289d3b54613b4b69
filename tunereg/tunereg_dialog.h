// The tuning window (class TDialogF, template 1): two vertical sliders over the "Action" and
// "Speed" ladders, each placed on the row closest to the regulation file, the chosen rows shown
// as text once a slider moves; OK writes the rows into the regulation file and has the
// regulation compiled again, Cancel leaves everything as it was.
#pragma once
#include <string>

#include "tunereg/level_table.h"
#include "tunereg/regul_file.h"
#include "ui/dialogh.h"

namespace tunereg {

constexpr int kTuneregDialogId = 1;
constexpr int kActionSlider = 101;
constexpr int kActionText = 102;
constexpr int kSpeedText = 103;
constexpr int kSpeedSlider = 106;

ui::DialogTemplate TuneregTemplate();
// Bitmap 1 of the program: the strip of 1 x 400 pixels the window's background is tiled with.
ui::Bitmap TuneregBackground();

// What the window works on.
struct Tuning {
  std::string regulPath;    // the file written on OK, also the window's caption
  std::string regulFolder;  // where "Script.conf" lies
  bool supervised = false;
  LevelTable action;
  LevelTable speed;
  RegulValues values;
};

class TDialogF : public ui::TDialogh {
 public:
  explicit TDialogF(Tuning tuning);

  void SetupWindow() override;
  // IDOK: writes the selected rows and signals the engine; any other code writes nothing.
  void CloseWindow(int code) override;

  int ActionRow() const { return actionRow_; }
  int SpeedRow() const { return speedRow_; }

 private:
  void SliderNotified();

  Tuning t_;
  int actionRow_ = 0;
  int speedRow_ = 0;
};

}  // namespace tunereg
