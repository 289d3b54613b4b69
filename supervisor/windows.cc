#include "supervisor/windows.h"

#include <mutex>

#include "ui/message_box.h"
#include "ui/resources.h"

namespace supervisor {
namespace {

constexpr int kTimerBlink = 1;
constexpr uint32_t kBlinkMs = 100;
constexpr const char* kLoading = "Loading ...";

ui::DialogTemplate MessageTemplate() {
  ui::DialogTemplate t;
  t.caption = "Message";
  t.font = {"Verdana", 8};
  t.w = 240;
  t.h = 36;
  t.style = ui::wstyle::Visible | ui::wstyle::ModalFrame | ui::wstyle::CenterMouse;
  t.controls = {
      {kIdMessageText, ui::Kind::Edit, "", 2, 4, 234, 12, ui::style::AutoHScroll},
      {ui::IDOK, ui::Kind::Button, "OK", 3, 20, 50, 14, ui::style::DefPush},
      {ui::IDCANCEL, ui::Kind::Button, "Annuler", 54, 20, 50, 14, 0},
      {kIdBroadcast, ui::Kind::CheckBox, "Broadcast", 190, 20, 45, 12, 0},
  };
  return t;
}

ui::DialogTemplate ProgressTemplate() {
  ui::DialogTemplate t;
  t.caption = "                       Network";
  t.font = {"Verdana", 8};
  t.w = 111;
  t.h = 22;
  t.style = ui::wstyle::Visible | ui::wstyle::ModalFrame | ui::wstyle::Centered | ui::wstyle::Foreground;
  t.controls = {
      {ui::kNoId, ui::Kind::Icon, "#1", 6, 6, 0, 0, 0},
      {kIdLoading, ui::Kind::Static, kLoading, 41, 7, 47, 8, 0},
  };
  return t;
}

}  // namespace

void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::AppModule().Resources().AddDialog(kMessageTemplate, MessageTemplate());
    ui::AppModule().Resources().AddDialog(kProgressTemplate, ProgressTemplate());
  });
}

Tdd::Tdd() : ui::Dialog(nullptr, (RegisterTemplates(), kProgressTemplate)) {
  OnTimer([this](int) {
    shown_ = !shown_;
    SetItemText(kIdLoading, shown_ ? kLoading : "");
    FlashCaption();
  });
}

void Tdd::SetupWindow() {
  ui::Dialog::SetupWindow();
  SetTimer(kTimerBlink, kBlinkMs);
}

void Tdd::CleanupWindow() {
  KillTimer(kTimerBlink);
  ui::Dialog::CleanupWindow();
}

TMes::TMes(const std::string& computer)
    : ui::Dialog(nullptr, (RegisterTemplates(), kMessageTemplate)), computer_(computer) {
  OnCommand(ui::IDOK, [this] { Ok(); });
}

void TMes::SetupWindow() {
  ui::Dialog::SetupWindow();
  SetCaption(computer_);
}

void TMes::Ok() {
  input_.text = GetItemText(kIdMessageText).substr(0, kMaxMessage);
  input_.broadcast = IsItemChecked(kIdBroadcast);
  CloseWindow(ui::IDOK);
}

bool AskMessage(const std::string& computer, MessageInput* out) {
  TMes box(computer);
  if (box.Execute() != ui::IDOK) return false;
  *out = box.Input();
  return true;
}

void ShowErrorBox(const std::string& text, const std::string& caption) {
  ui::MessageBox(nullptr, text, caption, ui::mb::IconExclamation | ui::mb::SetForeground | ui::mb::Topmost);
}

}  // namespace supervisor
