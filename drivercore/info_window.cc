#include "drivercore/info_window.h"

#include "platform/process.h"
#include "platform/version_info.h"

namespace drivercore {
namespace {

// The application module gets template 19998 before the first window is made from it.
int RegisteredVersionTemplate(int resId, const ui::ResourceModule* module) {
  if (!module && resId == kVersionDialogId && !ui::AppModule().Resources().Dialog(resId))
    ui::AppModule().Resources().AddDialog(resId, VersionDialogTemplate());
  return resId;
}

}  // namespace

ui::DialogTemplate VersionDialogTemplate() {
  using namespace ui;
  DialogTemplate t;
  t.caption = "Pilot Informations";
  t.font = Font{"Arial", 9};
  t.x = 42;
  t.y = 15;
  t.w = 123;
  t.h = 99;
  t.style = wstyle::Visible | wstyle::ModalFrame | wstyle::Centered | wstyle::Foreground | wstyle::NoSysMenu;
  t.controls = {
      {kNoId, Kind::GroupBox, "", 7, 1, 109, 32, 0},
      {kNoId, Kind::Icon, "#1", 14, 11, 18, 17, 0},
      {103, Kind::Static, "", 42, 9, 57, 10, style::Center},
      {105, Kind::Static, "", 47, 21, 47, 8, style::Center},
      {102, Kind::Static, "", 9, 41, 106, 16, style::Center},
      {101, Kind::Static, "", 8, 59, 106, 16, style::Center},
      {IDOK, Kind::Button, "OK", 37, 83, 50, 14, style::DefPush},
  };
  return t;
}

TDialogVersion::TDialogVersion(ui::Dialog* parent, int resId, const ui::ResourceModule* module,
                               std::string programFile)
    : TDialogh(parent, RegisteredVersionTemplate(resId, module), module),
      programFile_(std::move(programFile)) {}

void TDialogVersion::SetupWindow() {
  TDialogh::SetupWindow();
  auto info = plat::ReadVersionInfo(programFile_.empty() ? plat::ModuleFileName() : programFile_);
  if (!info) return;
  static const std::pair<const char*, int> keys[] = {
      {"FileVersion", 105}, {"FileDescription", 102}, {"internalName", 103}, {"LegalCopyright", 101}};
  for (auto [key, id] : keys)
    if (auto v = info->Value(key)) SetItemText(id, *v);
}

void ShowInformationWindow() {
  TDialogVersion w;
  w.Execute();
}

}  // namespace drivercore
