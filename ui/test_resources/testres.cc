// A resource library for the layer's own tests: one template, two strings, one bitmap.
#include "ui/resources.h"

QR_RESOURCE_LIBRARY(r) {
  ui::DialogTemplate t;
  t.caption = "Liste";
  t.w = 200;
  t.h = 100;
  t.controls = {{101, ui::Kind::Edit, "", 5, 5, 190, 70, ui::style::MultiLine | ui::style::ReadOnly},
                {ui::IDOK, ui::Kind::Button, "OK", 40, 80, 50, 14, ui::style::DefPush},
                {ui::IDCANCEL, ui::Kind::Button, "Annuler", 110, 80, 50, 14, 0}};
  r.AddDialog(10, t);
  r.AddString(100, "Pas de liste");
  r.AddString(110, "Charger les fichiers ?");
  r.AddBitmap(2, ui::Bitmap{1, 2, {0x102030, 0x405060}});
}
