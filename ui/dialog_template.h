// Dialog templates: what a window is made of, in dialog units (a horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of its height). Texts are cp1252.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/types.h"

namespace ui {

enum class Kind {
  Static,       // text; style Center/Right align it
  Edit,         // one line unless MultiLine; ReadOnly, Number, AutoHScroll
  Button,       // push button; DefPush marks the default button
  CheckBox,     // automatic check box: a click toggles it, then sends the command
  Radio,        // automatic radio button: a click selects it within its group
  GroupBox,     // frame with its text at the top
  EtchedFrame,  // engraved frame without text
  Icon,         // text "#n": icon n of the program's module, or a stock icon (see message boxes)
  DropList,     // combo box whose list drops down; no editing
  ListBox,
  Progress,
  Trackbar,  // vertical unless style Horizontal
};

namespace style {
constexpr uint32_t Center = 1u << 0;
constexpr uint32_t Right = 1u << 1;
constexpr uint32_t ReadOnly = 1u << 2;
constexpr uint32_t Number = 1u << 3;
constexpr uint32_t MultiLine = 1u << 4;
constexpr uint32_t AutoHScroll = 1u << 5;
constexpr uint32_t Group = 1u << 6;  // first control of a radio group
constexpr uint32_t DefPush = 1u << 7;
constexpr uint32_t Disabled = 1u << 8;
constexpr uint32_t Hidden = 1u << 9;
constexpr uint32_t Ticks = 1u << 10;  // trackbar ticks on both sides
constexpr uint32_t Horizontal = 1u << 11;
constexpr uint32_t VScroll = 1u << 12;
}  // namespace style

// Window styles of a template.
namespace wstyle {
constexpr uint32_t Centered = 1u << 0;     // centred on the screen
constexpr uint32_t CenterMouse = 1u << 1;  // centred on the mouse pointer
constexpr uint32_t Foreground = 1u << 2;   // brought to the foreground when shown
constexpr uint32_t Topmost = 1u << 3;
constexpr uint32_t NoSysMenu = 1u << 4;  // no close box
constexpr uint32_t ModalFrame = 1u << 5;
constexpr uint32_t Visible = 1u << 6;
}  // namespace wstyle

// No control id: statics, frames, icons that the program never addresses.
constexpr int kNoId = -1;

struct Control {
  int id = kNoId;
  Kind kind = Kind::Static;
  std::string text;
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t style = 0;
};

struct DialogTemplate {
  std::string caption;
  Font font{"MS Sans Serif", 8};
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t style = wstyle::Visible | wstyle::ModalFrame;
  std::vector<Control> controls;
};

}  // namespace ui
