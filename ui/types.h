// Plain value types of the dialog layer: colours, bitmaps, brushes, fonts, the standard command
// ids and the notifications a dialog's response table routes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// 0xRRGGBB.
using Rgb = uint32_t;
constexpr Rgb MakeRgb(int r, int g, int b) {
  return (static_cast<Rgb>(r & 0xFF) << 16) | (static_cast<Rgb>(g & 0xFF) << 8) | static_cast<Rgb>(b & 0xFF);
}
constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kBlack = 0x000000;
constexpr Rgb kFaceGrey = 0xD4D0C8;  // the classic 3-D face colour
constexpr Rgb kTransparent = 0xFF000000;

// Pixels row by row, 0xRRGGBB each; kTransparent marks a pixel that lets the background show
// (icons).
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// How an area is filled: the default look, one colour, a bitmap tiled from the window's origin,
// or nothing (the parent shows through).
struct Brush {
  enum class Kind { Default, Solid, Pattern, Hollow };
  Kind kind = Kind::Default;
  Rgb color = 0;
  std::shared_ptr<const Bitmap> pattern;

  static Brush Solid(Rgb c) { return Brush{Kind::Solid, c, nullptr}; }
  static Brush Pattern(std::shared_ptr<const Bitmap> b) { return Brush{Kind::Pattern, 0, std::move(b)}; }
  static Brush Hollow() { return Brush{Kind::Hollow, 0, nullptr}; }
  bool operator==(const Brush& o) const { return kind == o.kind && color == o.color && pattern == o.pattern; }
};

// A font as the programs name it; height in pixels (0: from the point size), weight 400 normal,
// 700 bold.
struct Font {
  std::string face;
  int pointSize = 8;
  int height = 0;
  int weight = 400;
  bool operator==(const Font&) const = default;
};

// Standard command ids of dialog buttons and message box answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// What a control tells its dialog. Command is a button click, a check box or radio button
// click, or a command posted to the dialog; the others are the notifications of edit, list,
// combo and trackbar controls.
enum class Notify { Command, Change, SelChange, Scroll, SetFocus, KillFocus, Any };

// Control types of a control-colour request, numbered as the programs know them.
enum class CtlType { MsgBox = 0, Edit = 1, ListBox = 2, Button = 3, Dialog = 4, ScrollBar = 5, Static = 6 };

// The answer to a control-colour request: the brush behind the control, whether its text is
// drawn without a background of its own, and its text colour (unset: the default).
struct CtlColors {
  Brush brush;
  bool transparent = false;
  bool hasText = false;
  Rgb text = 0;
};

}  // namespace ui
