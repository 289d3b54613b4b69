// Message boxes: a text, a caption, buttons and an icon; the answer is the id of the button
// pressed (IDOK, IDCANCEL, IDYES, IDNO...). On the FLTK backend a real modal window; on the
// headless backend the answer comes from the script (see headless.h) or is the default button,
// and the box is written to stderr either way.
#pragma once
#include <string>
#include <string_view>

namespace ui {

class Dialog;

// Styles, combined with |. The values are the ones the programs know.
namespace mb {
constexpr unsigned Ok = 0x0;
constexpr unsigned OkCancel = 0x1;
constexpr unsigned YesNoCancel = 0x3;
constexpr unsigned YesNo = 0x4;
constexpr unsigned IconStop = 0x10;  // also "error", "hand"
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconExclamation = 0x30;  // also "warning"
constexpr unsigned IconInformation = 0x40;
constexpr unsigned DefButton2 = 0x100;
constexpr unsigned DefButton3 = 0x200;
constexpr unsigned SetForeground = 0x10000;
constexpr unsigned Topmost = 0x40000;
constexpr unsigned ServiceNotification = 0x200000;
constexpr unsigned kButtonsMask = 0xF;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kDefMask = 0xF00;
}  // namespace mb

// An empty caption is the system's default caption, "Error". owner may be null.
int MessageBox(Dialog* owner, std::string_view text, std::string_view caption, unsigned style);

// What a box looks like and answers without a user: its buttons in order and the default one.
struct BoxButtons {
  int ids[3] = {0, 0, 0};
  int count = 0;
  int defaultId = 0;
};
BoxButtons ButtonsOf(unsigned style);

}  // namespace ui
