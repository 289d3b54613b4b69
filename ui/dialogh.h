// TDialogh: a dialog whose background is a bitmap of the program tiled over the client area
// (bitmap 1 of the application module, or a built-in strip when the program has none). Controls
// stand on it: their text background is transparent, edit controls are white, every other
// control shows the pattern.
#pragma once
#include <memory>

#include "ui/dialog.h"

namespace ui {

class TDialogh : public Dialog {
 public:
  TDialogh(Dialog* parent, int resId, const ResourceModule* module = nullptr);
  TDialogh(Dialog* parent, const DialogTemplate& tpl);

  Brush EraseBackground() override { return brush_; }
  CtlColors CtlColor(int id, CtlType type) override;
  const Brush& PatternBrush() const { return brush_; }

 private:
  Brush brush_;
};

// Bitmap id of a program of the application module, or the built-in one: a light vertical
// gradient strip for backgrounds (bitmap 1) and a round emblem for the program icon (icon 1).
std::shared_ptr<const Bitmap> ProgramBitmap(int id);
std::shared_ptr<const Bitmap> ProgramIcon(int id);

}  // namespace ui
