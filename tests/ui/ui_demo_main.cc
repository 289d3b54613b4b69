// A window with every kind of control, for the tests under Xvfb. argv[1] is a report file: the
// window writes the screen rectangles of its controls there when it shows, and its controls'
// state when it closes. Exit code: the window's close code. With "box" as argv[2] the program
// shows a Yes/No message box instead and exits with its answer.
#include <cstdio>
#include <fstream>
#include <string>

#include "ui/dialogh.h"
#include "ui/inputkit.h"
#include "ui/message_box.h"

namespace {

ui::DialogTemplate Demo() {
  using namespace ui;
  DialogTemplate t;
  t.caption = "Quorrel UI demo";
  t.font = Font{"Verdana", 8};
  t.w = 250;
  t.h = 160;
  t.style |= wstyle::Centered;
  t.controls = {
      {kNoId, Kind::GroupBox, "Port configuration", 5, 3, 150, 50, 0},
      {101, Kind::Edit, "COM1:9600,N,8,1", 12, 15, 100, 12, 0},
      {106, Kind::Edit, "", 12, 32, 40, 12, 0},
      {kNoId, Kind::Static, "Tt (mS)", 56, 34, 40, 8, 0},
      {102, Kind::Radio, "CR/LF", 12, 58, 50, 10, style::Group},
      {103, Kind::Radio, "CR", 12, 70, 50, 10, 0},
      {107, Kind::CheckBox, "Broadcast", 70, 58, 60, 10, 0},
      {108, Kind::DropList, "", 70, 70, 80, 60, 0},
      {kNoId, Kind::Icon, "#1", 165, 8, 21, 20, 0},
      {109, Kind::Trackbar, "", 220, 5, 20, 100, style::Ticks},
      {112, Kind::Edit, "2.0 - 4.0", 160, 40, 50, 12, style::ReadOnly | style::Center},
      {110, Kind::Progress, "", 12, 88, 140, 8, 0},
      {111, Kind::Static, "Pr\xEAt \xE0 d\xE9marrer", 12, 100, 140, 8, style::Center},
      {kNoId, Kind::EtchedFrame, "", 5, 112, 240, 2, 0},
      {IDOK, Kind::Button, "OK", 60, 130, 50, 14, style::DefPush},
      {IDCANCEL, Kind::Button, "Annuler", 130, 130, 50, 14, 0},
  };
  return t;
}

class DemoDialog : public ui::TDialogh {
 public:
  explicit DemoDialog(std::string report)
      : TDialogh(nullptr, Demo()),
        report_(std::move(report)),
        tt_(this, 106, 0, nullptr, ui::MakeRgb(200, 0, 0), nullptr) {
    tt_.Init(0, 1000);
  }
  void SetupWindow() override {
    ListAdd(108, "1s");
    ListAdd(108, "3s");
    ListSetSel(108, 1);
    CheckItem(102, true);
    TrackSetRange(109, 0, 4);
    TrackSetPos(109, 1);
    ProgressSetPos(110, 60);
    tt_.SetValue(50);
    std::ofstream f(report_);
    int x, y;
    Position(&x, &y);
    for (const ui::ControlState& c : Controls()) {
      if (c.def.id == ui::kNoId) continue;
      f << "rect " << c.def.id << ' ' << x + c.def.x * geo.cx / 4 << ' ' << y + c.def.y * geo.cy / 8 << ' '
        << c.def.w * geo.cx / 4 << ' ' << c.def.h * geo.cy / 8 << '\n';
    }
  }
  void CloseWindow(int code) override {
    std::ofstream f(report_, std::ios::app);
    f << "101=" << GetItemText(101) << "\n106=" << tt_.value << "\n107=" << IsItemChecked(107)
      << "\n103=" << IsItemChecked(103) << '\n';
    TDialogh::CloseWindow(code);
  }

 private:
  std::string report_;
  ui::TLongEdit tt_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_demo REPORT-FILE\n");
    return 2;
  }
  if (argc > 2 && std::string(argv[2]) == "box") {
    return ui::MessageBox(nullptr,
                          "ATTENTION !!\nVoulez-vous annuler la derni\xE8re mise \xE0 jour de votre "
                          "configuration ?",
                          "Quorrel", ui::mb::YesNo | ui::mb::IconExclamation | ui::mb::DefButton2);
  }
  ui::SetOkAdjust(true);
  DemoDialog d(argv[1]);
  return d.Execute();
}
