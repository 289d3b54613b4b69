#include "drivers/gpibdrv/conf_dialog.h"

#include "platform/codepage.h"
#include "platform/locale.h"
#include "ui/resources.h"

namespace gpibdrv {
namespace {

struct Texts {
  const char* address;
  const char* timeoutNote;
  const char* detection;
  const char* eoiMode;
  const char* eosMode;
  const char* decimal;
  const char* note;
  const char* cancel;
};

const Texts kFrench = {
    "Adresse GPIB", "D\xE9" "faut = 1s", "Message d\xE9tection", "mode EOI (d\xE9" "faut)", "mode EOS",
    "(D\xE9" "cimal)",
    "D'autres options de configuration sont disponibles \xE0 partir du programme CBCONF32 { groupe "
    "GPIB32 library } . Les Options ici d\xE9" "finies remplacent celles de CBCONF32!",
    "Annuler"};
const Texts kEnglish = {
    "GPIB Adress", "Defaut = 1s", "Message detection", "EOI mode (defaut)", "EOS mode", "(Decimal)",
    "For more configuration capabilities, use CBCONF32 program { GPIB32 library group } . Note that "
    "the options defined here overwrite their equivalent in CBCONF32!",
    "Cancel"};

// The application module holds both templates from the first window on.
int Registered(int resId) {
  ui::ResourceSet& r = ui::AppModule().Resources();
  if (!r.Dialog(kFrenchTemplate)) r.AddDialog(kFrenchTemplate, ConfTemplate(true));
  if (!r.Dialog(kEnglishTemplate)) r.AddDialog(kEnglishTemplate, ConfTemplate(false));
  return resId;
}

}  // namespace

ui::DialogTemplate ConfTemplate(bool french) {
  using namespace ui;
  const Texts& t = french ? kFrench : kEnglish;
  DialogTemplate d;
  d.caption = "Gpibdrv - configuration";
  d.font = Font{"MS Sans Serif", 8};
  d.w = 250;
  d.h = 176;
  d.style = wstyle::Visible | wstyle::ModalFrame | wstyle::Centered;
  d.controls = {
      {kNoId, Kind::GroupBox, t.address, 7, 5, 80, 32, 0},
      {kAddressEdit, Kind::Edit, "", 17, 17, 40, 12, style::Number},
      {kNoId, Kind::GroupBox, "TimeOut I/O", 95, 5, 148, 32, 0},
      {kTimeoutList, Kind::DropList, "", 103, 17, 62, 90, style::VScroll},
      {kNoId, Kind::Static, t.timeoutNote, 172, 19, 66, 10, 0},
      {kNoId, Kind::GroupBox, t.detection, 7, 42, 236, 60, 0},
      {kEoiRadio, Kind::Radio, t.eoiMode, 15, 55, 92, 10, style::Group},
      {kEosRadio, Kind::Radio, t.eosMode, 15, 72, 92, 10, 0},
      {kNoId, Kind::Static, "EOS = ", 112, 73, 26, 10, 0},
      {kEos1Edit, Kind::Edit, "", 140, 71, 30, 12, style::Number},
      {kEos2Edit, Kind::Edit, "", 176, 71, 30, 12, style::Number},
      {kNoId, Kind::Static, "0:NA", 210, 73, 28, 10, 0},
      {kNoId, Kind::Static, t.decimal, 150, 87, 60, 10, 0},
      {kNoId, Kind::Static, t.note, 9, 108, 232, 36, 0},
      {IDOK, Kind::Button, "OK", 55, 152, 56, 16, style::DefPush},
      {IDCANCEL, Kind::Button, t.cancel, 139, 152, 56, 16, 0},
  };
  return d;
}

int ConfTemplateId() {
  return plat::Cp1252EqualNoCase(plat::GetUserLanguage(), "FR") ? kFrenchTemplate : kEnglishTemplate;
}

TConf::TConf(const GpibConfig& current, Accept accept, int resId)
    : ui::Dialog(nullptr, Registered(resId)), cfg_(current), accept_(std::move(accept)) {}

void TConf::SetupWindow() {
  ui::Dialog::SetupWindow();
  for (const char* text : kTimeoutTexts) ListAdd(kTimeoutList, text);
  ListSetSel(kTimeoutList, cfg_.timeOut);
  SetItemInt(kAddressEdit, cfg_.adresse);
  SetItemInt(kEos1Edit, cfg_.eos1);
  SetItemInt(kEos2Edit, cfg_.eos2);
  CheckRadio(kEoiRadio, kEosRadio, cfg_.eoi ? kEoiRadio : kEosRadio);
}

void TConf::CloseWindow(int code) {
  if (code == ui::IDOK) {
    GpibConfig c = cfg_;
    c.adresse = static_cast<int32_t>(GetItemInt(kAddressEdit));
    // A time-out code the list does not hold shows no entry; OK then keeps the code as it was.
    if (int sel = ListGetSel(kTimeoutList); sel >= 0) c.timeOut = sel;
    c.eos1 = static_cast<uint8_t>(GetItemInt(kEos1Edit));
    c.eos2 = static_cast<uint8_t>(GetItemInt(kEos2Edit));
    c.eoi = IsItemChecked(kEoiRadio);
    accept_(c);
  }
  ui::Dialog::CloseWindow(code);
}

}  // namespace gpibdrv
