#include "ui/dialogh.h"

#include <cmath>

namespace ui {
namespace {

Bitmap Strip() {
  Bitmap b;
  b.width = 1;
  b.height = 400;
  for (int y = 0; y < b.height; ++y) {
    int t = y * 255 / (b.height - 1);
    b.pixels.push_back(MakeRgb(150 + t * 90 / 255, 180 + t * 65 / 255, 225 + t * 25 / 255));
  }
  return b;
}

Bitmap Emblem() {
  Bitmap b;
  b.width = b.height = 32;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      double r = std::hypot(x - 15.5, y - 15.5);
      Rgb c = kTransparent;
      if (r < 15) c = MakeRgb(30, 80, 170);
      if (r < 11 && r > 7) c = kWhite;
      if (r < 3) c = MakeRgb(230, 60, 40);
      b.pixels.push_back(c);
    }
  }
  return b;
}

}  // namespace

std::shared_ptr<const Bitmap> ProgramBitmap(int id) {
  if (auto b = AppModule().Resources().GetBitmap(id)) return b;
  static const auto strip = std::make_shared<const Bitmap>(Strip());
  return strip;
}

std::shared_ptr<const Bitmap> ProgramIcon(int id) {
  if (auto b = AppModule().Resources().GetIcon(id)) return b;
  static const auto emblem = std::make_shared<const Bitmap>(Emblem());
  return emblem;
}

TDialogh::TDialogh(Dialog* parent, int resId, const ResourceModule* module)
    : Dialog(parent, resId, module), brush_(Brush::Pattern(ProgramBitmap(1))) {}

TDialogh::TDialogh(Dialog* parent, const DialogTemplate& tpl)
    : Dialog(parent, tpl), brush_(Brush::Pattern(ProgramBitmap(1))) {}

CtlColors TDialogh::CtlColor(int, CtlType type) {
  CtlColors c;
  c.transparent = true;
  c.brush = type == CtlType::Edit ? Brush::Solid(kWhite) : brush_;
  return c;
}

}  // namespace ui
