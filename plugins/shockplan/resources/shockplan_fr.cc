// Shockplan_FR.dll: the dialog of the three-chamber thermal-shock plug-in (template 1).
#include "ui/resources.h"

namespace {

using ui::Control;
using ui::Kind;
namespace st = ui::style;

}  // namespace

QR_RESOURCE_LIBRARY(r) {
  ui::DialogTemplate t;
  t.caption = "Shockplan - choc thermique 3 zones";
  t.font = ui::Font{"MS Sans Serif", 8};
  t.w = 230;
  t.h = 160;
  t.style = ui::wstyle::Visible | ui::wstyle::ModalFrame | ui::wstyle::Centered;
  t.controls = {
      Control{ui::kNoId, Kind::GroupBox, "Essai", 6, 4, 218, 88, 0},
      Control{ui::kNoId, Kind::Static, "Temp\xE9rature chaude (\xB0" "C)", 14, 19, 110, 10, 0},
      Control{201, Kind::Edit, "", 140, 16, 74, 15, 0},
      Control{ui::kNoId, Kind::Static, "Temp\xE9rature froide (\xB0" "C)", 14, 38, 110, 10, 0},
      Control{301, Kind::Edit, "", 140, 35, 74, 15, 0},
      Control{ui::kNoId, Kind::Static, "Dur\xE9" "e des paliers", 14, 57, 110, 10, 0},
      Control{203, Kind::Edit, "", 140, 54, 74, 15, 0},
      Control{ui::kNoId, Kind::Static, "Nombre de cycles", 14, 76, 110, 10, 0},
      Control{101, Kind::Edit, "", 140, 73, 74, 15, 0},
      Control{ui::kNoId, Kind::GroupBox, "D\xE9givrage", 6, 96, 218, 32, 0},
      Control{129, Kind::CheckBox, "D\xE9givrer tous les", 14, 110, 90, 10, 0},
      Control{131, Kind::Edit, "", 110, 107, 44, 14, 0},
      Control{ui::kNoId, Kind::Static, "cycles", 160, 110, 40, 10, 0},
      Control{103, Kind::Static, "", 8, 142, 90, 10, 0},
      Control{ui::IDCANCEL, Kind::Button, "Fermer", 170, 138, 54, 16, 0},
  };
  r.AddDialog(1, t);
}
