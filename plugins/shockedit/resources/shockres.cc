// ShockresFR.dll and ShockresEN.dll: the dialog of the hot/cold chamber plug-in (template 1),
// one build per language (SHOCKRES_FR or SHOCKRES_EN).
#include "ui/resources.h"

namespace {

struct Texts {
  const char *caption, *hot, *cold, *setPoint, *offset, *time, *cycles, *total, *ok, *cancel;
};

#if defined(SHOCKRES_EN)
constexpr Texts kTexts = {"Shockedit - hot/cold shock", "Hot chamber", "Cold chamber",
                          "Set point (\xB0" "C)", "Offset (\xB0" "C)", "Exposure",
                          "Cycles", "Program duration", "OK", "Cancel"};
#else
constexpr Texts kTexts = {"Shockedit - choc chaud/froid", "Chambre chaude", "Chambre froide",
                          "Consigne (\xB0" "C)", "D\xE9" "calage (\xB0" "C)", "Exposition",
                          "Cycles", "Dur\xE9" "e du programme", "OK", "Annuler"};
#endif

using ui::Control;
using ui::Kind;

}  // namespace

QR_RESOURCE_LIBRARY(r) {
  const Texts& x = kTexts;
  ui::DialogTemplate t;
  t.caption = x.caption;
  t.font = ui::Font{"MS Sans Serif", 8};
  t.w = 180;
  t.h = 196;
  t.controls = {
      Control{ui::kNoId, Kind::GroupBox, x.hot, 6, 4, 168, 62, 0},
      Control{ui::kNoId, Kind::Static, x.setPoint, 14, 18, 80, 10, 0},
      Control{102, Kind::Edit, "", 100, 15, 66, 15, 0},
      Control{ui::kNoId, Kind::Static, x.offset, 14, 33, 80, 10, 0},
      Control{105, Kind::Edit, "", 100, 31, 66, 15, 0},
      Control{ui::kNoId, Kind::Static, x.time, 14, 49, 80, 10, 0},
      Control{116, Kind::Edit, "", 100, 47, 66, 15, 0},
      Control{ui::kNoId, Kind::GroupBox, x.cold, 6, 70, 168, 62, 0},
      Control{ui::kNoId, Kind::Static, x.setPoint, 14, 84, 80, 10, 0},
      Control{106, Kind::Edit, "", 100, 81, 66, 15, 0},
      Control{ui::kNoId, Kind::Static, x.offset, 14, 99, 80, 10, 0},
      Control{109, Kind::Edit, "", 100, 97, 66, 15, 0},
      Control{ui::kNoId, Kind::Static, x.time, 14, 115, 80, 10, 0},
      Control{113, Kind::Edit, "", 100, 113, 66, 15, 0},
      Control{ui::kNoId, Kind::Static, x.cycles, 14, 141, 80, 10, 0},
      Control{101, Kind::Edit, "", 100, 138, 66, 15, 0},
      Control{ui::kNoId, Kind::Static, x.total, 14, 160, 80, 10, 0},
      Control{103, Kind::Static, "", 100, 160, 74, 10, 0},
      Control{ui::IDOK, Kind::Button, x.ok, 34, 176, 50, 15, ui::style::DefPush},
      Control{ui::IDCANCEL, Kind::Button, x.cancel, 96, 176, 50, 15, 0},
  };
  r.AddDialog(1, t);
}
