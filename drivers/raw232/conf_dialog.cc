#include "drivers/raw232/conf_dialog.h"

#include <cstring>

#include "ui/message_box.h"

namespace raw232 {
namespace {

struct Texts {
  const char* caption;
  const char* portBox;
  const char* messagesBox;
  const char* serialHint;
  const char* tcpHint;
  const char* tcpRaw;
  const char* crlf;
  const char* timed;
  const char* replyEnd;
  const char* tc;
  const char* cancel;
  const char* description;
  const char* warning;
};

// cp1252.
constexpr Texts kFrench{
    "Raw232 - configuration communication",
    "Port configuration",
    "Configuration messages",
    "Port s\xE9rie  ->   COM1:9600,N,8,1",
    "Port s\xE9rie via TCP/IP -> IP:Port",
    "Mode tcp/ip sans caracteres de terminaison",
    "Terminaisons CR/LF (port s\xE9rie ou tcp/ip)",
    "Timing trame (port s\xE9rie uniquement)",
    "R\xE9pondre en terminant par :",
    "Tc = temps de transmission d'un caract\xE8re",
    "Annuler",
    "Raw232 est un pilote de tr\xE8s bas niveau et ne g\xE9rant aucun \xE9l\xE9ment de protocole. Le mode "
    "EOF (CR/LF) permet de faire des essais de transmission au niveau de HyperTerminal.",
    "ATTENTION!  Pendant la configuration les transmissions sont interrompues !!",
};

constexpr Texts kEnglish{
    "Raw232 - communication configuration",
    "Port configuration",
    "Messages configuration",
    "Serial Port   ->   COM1:9600,N,8,1",
    "Serial using TCP/IP -> IP:Port",
    "Tcp/Ip without any terminating characters",
    "CR/LF terminating characters (tcp/ip or serial)",
    "Timing on trame (serial only)",
    "Reply end-of-line character(s) :",
    "Tc = Transmit time of one character",
    "Cancel",
    "Raw232 is a low level pilot, it does nothing with message (no protocol considered). The CR/LF "
    "mode is easy to use with Hyperterminal (tm) program.",
    "WARNING!  During configuration, Rs232 communication is freezed!!",
};

// The application module holds both templates from the first window on.
int Registered(int resId) {
  auto& r = ui::AppModule().Resources();
  if (!r.Dialog(kFrenchDialog)) r.AddDialog(kFrenchDialog, ConfDialogTemplate(true));
  if (!r.Dialog(kEnglishDialog)) r.AddDialog(kEnglishDialog, ConfDialogTemplate(false));
  return resId;
}

int32_t NumberOf(ui::Dialog& d, int id) {
  bool ok = false;
  long n = d.GetItemInt(id, &ok);
  return ok ? static_cast<int32_t>(n) : 0;
}

}  // namespace

ui::DialogTemplate ConfDialogTemplate(bool french) {
  using namespace ui;
  const Texts& t = french ? kFrench : kEnglish;
  DialogTemplate d;
  d.caption = t.caption;
  d.x = 20;
  d.y = 20;
  d.w = 260;
  d.h = 252;
  d.style = wstyle::Visible | wstyle::ModalFrame | wstyle::Centered;
  d.controls = {
      {kNoId, Kind::GroupBox, t.portBox, 7, 4, 246, 52, 0},
      {kModeEdit, Kind::Edit, "", 15, 16, 230, 12, style::AutoHScroll},
      {kNoId, Kind::Static, t.serialHint, 15, 32, 230, 8, 0},
      {kNoId, Kind::Static, t.tcpHint, 15, 42, 230, 8, 0},
      {kNoId, Kind::GroupBox, t.messagesBox, 7, 60, 246, 128, 0},
      {kRadioTcpRaw, Kind::Radio, t.tcpRaw, 15, 72, 230, 10, style::Group},
      {kRadioCrLf, Kind::Radio, t.crlf, 15, 84, 230, 10, 0},
      {kRadioTimed, Kind::Radio, t.timed, 15, 110, 230, 10, 0},
      {kEotCrLf, Kind::Radio, "CR/LF", 140, 96, 34, 10, style::Group},
      {kEotCr, Kind::Radio, "CR", 178, 96, 28, 10, 0},
      {kEotLf, Kind::Radio, "LF", 210, 96, 28, 10, 0},
      {kNoId, Kind::Static, t.replyEnd, 27, 97, 112, 8, 0},
      {107, Kind::Static, "Tt (mS)", 27, 125, 30, 8, 0},
      {kTtEdit, Kind::Edit, "", 60, 123, 40, 12, style::Number},
      {109, Kind::Static, "Nc", 112, 125, 14, 8, 0},
      {kNcEdit, Kind::Edit, "", 128, 123, 40, 12, style::Number},
      {kNoId, Kind::Static, "Le message est consid\xE9r\xE9 re\xE7u apr\xE8s le temps", 27, 141, 220, 8, 0},
      {kNoId, Kind::Static, "T = Tt + Nc * Tc", 27, 151, 220, 8, 0},
      {kNoId, Kind::Static, t.tc, 27, 161, 220, 8, 0},
      {kNoId, Kind::Static, t.description, 7, 193, 246, 24, style::MultiLine},
      {kNoId, Kind::Static, t.warning, 7, 219, 246, 8, 0},
      {IDOK, Kind::Button, "OK", 70, 232, 50, 14, style::DefPush},
      {IDCANCEL, Kind::Button, t.cancel, 140, 232, 50, 14, 0},
  };
  return d;
}

int ConfDialogId(const char* lang) { return std::strcmp(lang, "FR") == 0 ? kFrenchDialog : kEnglishDialog; }

TConf::TConf(Line& line, std::string configFile, int resId)
    : ui::Dialog(nullptr, Registered(resId)), line_(line), configFile_(std::move(configFile)) {
  for (int id : {kRadioTcpRaw, kRadioCrLf, kRadioTimed}) OnCommand(id, [this] { EnableFields(); });
}

void TConf::SetupWindow() {
  ui::Dialog::SetupWindow();
  LineConfig c = ReadLineConfig(configFile_);
  line_.SetFraming(c.crlf, c.eotReply);
  if (c.mode.empty()) {
    c.mode = line_.Current().mode;
    c.tt = c.nc = 0;
    c.crlf = true;
  }
  SetItemText(kModeEdit, c.mode);
  SetItemInt(kTtEdit, c.tt);
  SetItemInt(kNcEdit, c.nc);
  int framing = c.tt != 0 || c.nc != 0 ? kRadioTimed : c.crlf ? kRadioCrLf : kRadioTcpRaw;
  CheckRadio(kRadioTcpRaw, kRadioTimed, framing);
  CheckRadio(kEotCrLf, kEotLf, c.eotReply == 1 ? kEotCr : c.eotReply == 2 ? kEotLf : kEotCrLf);
  EnableFields();
}

void TConf::EnableFields() {
  bool timed = IsItemChecked(kRadioTimed);
  bool crlf = IsItemChecked(kRadioCrLf);
  EnableItem(kTtEdit, timed);
  EnableItem(kNcEdit, timed);
  for (int id : {kEotCrLf, kEotCr, kEotLf}) EnableItem(id, crlf);
}

void TConf::CloseWindow(int code) {
  if (code == ui::IDOK) Apply();
  ui::Dialog::CloseWindow(code);
}

void TConf::Apply() {
  bool opened = false, tcp = false;
  std::string mode;
  {
    std::lock_guard lock(line_.Lock());
    line_.Close();
    mode = GetItemText(kModeEdit).substr(0, kMaxMode);
    int32_t tt = 0, nc = 0, eot = line_.EotReply();
    bool crlf = false;
    if (IsItemChecked(kRadioTimed)) {
      tt = NumberOf(*this, kTtEdit);
      nc = NumberOf(*this, kNcEdit);
    } else {
      crlf = IsItemChecked(kRadioCrLf);
      if (crlf) eot = IsItemChecked(kEotCrLf) ? 0 : IsItemChecked(kEotCr) ? 1 : 2;
    }
    line_.SetFraming(crlf, eot);
    line_.SetCurrent(mode, tt, nc);
    opened = line_.OpenLine(mode, tt, nc);
    tcp = line_.IsTcp();
  }
  if (opened)
    ui::MessageBox(this, tcp ? "Connection established" : "Port sucessfully initialized", "Raw232",
                   ui::mb::Ok | ui::mb::IconInformation);
  else
    ui::MessageBox(this, (tcp ? "Can't connect to " : "Can't open ") + mode, "",
                   ui::mb::Ok | ui::mb::IconExclamation);
  WriteLineConfig(configFile_, line_.Current());
}

}  // namespace raw232
