// The windows of the update programs' resource libraries, one language's texts at a time.
#pragma once
#include <string>

#include "ui/dialog_template.h"

namespace cfgtools_resources {

// Progress window: what is being done, the source path (102), a bar (103) and the count (104).
inline ui::DialogTemplate ProgressWindow(std::string caption, std::string doing) {
  ui::DialogTemplate t;
  t.caption = std::move(caption);
  t.w = 260;
  t.h = 62;
  t.style = ui::wstyle::Visible | ui::wstyle::Centered | ui::wstyle::NoSysMenu;
  t.controls = {{ui::kNoId, ui::Kind::Static, std::move(doing), 8, 6, 244, 10, 0},
                {102, ui::Kind::Static, "", 8, 18, 244, 10, 0},
                {103, ui::Kind::Progress, "", 8, 32, 244, 10, 0},
                {104, ui::Kind::Static, "", 8, 46, 244, 10, ui::style::Center}};
  return t;
}

// List dialog: a heading, the list (101, read-only) and OK / Cancel.
inline ui::DialogTemplate ListDialog(std::string caption, std::string heading, std::string cancel) {
  ui::DialogTemplate t;
  t.caption = std::move(caption);
  t.w = 320;
  t.h = 170;
  t.style = ui::wstyle::Visible | ui::wstyle::ModalFrame | ui::wstyle::Centered;
  t.controls = {
      {ui::kNoId, ui::Kind::Static, std::move(heading), 8, 6, 304, 10, 0},
      {101, ui::Kind::Edit, "", 8, 18, 304, 124,
       ui::style::MultiLine | ui::style::ReadOnly | ui::style::VScroll | ui::style::AutoHScroll},
      {ui::IDOK, ui::Kind::Button, "OK", 96, 148, 56, 14, ui::style::DefPush},
      {ui::IDCANCEL, ui::Kind::Button, std::move(cancel), 168, 148, 56, 14, 0}};
  return t;
}

}  // namespace cfgtools_resources
