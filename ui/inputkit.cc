#include "ui/inputkit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/backend.h"
#include "platform/text.h"

namespace ui {
namespace {

int g_screenW = 0, g_screenH = 0;
bool g_okAdjust = false;

constexpr int kKeyDisplay = 100;
constexpr int kKeyDigit0 = 200;  // 200..209
constexpr int kKeyMinus = 210, kKeyPoint = 211, kKeyColon = 212, kKeyBack = 213, kKeyClear = 214;

DialogTemplate KeypadTemplate() {
  DialogTemplate t;
  t.caption = "Clavier";
  t.font = Font{"MS Sans Serif", 8};
  t.style = wstyle::Visible | wstyle::Topmost | wstyle::NoSysMenu;
  t.w = 4 * 26 + 6;
  t.h = 5 * 22 + 24;
  t.controls.push_back(Control{kKeyDisplay, Kind::Static, "", 4, 4, t.w - 8, 14, style::Right});
  const char* labels[4][4] = {{"7", "8", "9", "<-"}, {"4", "5", "6", "C"}, {"1", "2", "3", "-"},
                              {"0", ".", ":", "OK"}};
  const int ids[4][4] = {{207, 208, 209, kKeyBack}, {204, 205, 206, kKeyClear},
                         {201, 202, 203, kKeyMinus}, {200, kKeyPoint, kKeyColon, IDOK}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      t.controls.push_back(
          Control{ids[r][c], Kind::Button, labels[r][c], 4 + c * 26, 22 + r * 22, 24, 20, 0});
  t.controls.push_back(Control{IDCANCEL, Kind::Button, "Esc", 4, 22 + 4 * 22, t.w - 8, 20, 0});
  return t;
}

// The keypad edits its own copy of the field's text; OK hands it to the field.
class Keypad : public Dialog {
 public:
  Keypad() : Dialog(nullptr, KeypadTemplate()) {
    for (int d = 0; d <= 9; ++d) Key(kKeyDigit0 + d, static_cast<char>('0' + d));
    Key(kKeyMinus, '-');
    Key(kKeyPoint, '.');
    Key(kKeyColon, ':');
    OnCommand(kKeyBack, [this] {
      if (!entry_.empty()) entry_.pop_back();
      SetItemText(kKeyDisplay, entry_);
    });
    OnCommand(kKeyClear, [this] {
      entry_.clear();
      SetItemText(kKeyDisplay, entry_);
    });
    OnCommand(IDOK, [this] {
      TNumEdit* t = target_;
      std::string e = entry_;
      Finish();
      if (t) t->Commit(e);  // after hiding: the change is raised with the keypad gone
    });
    OnCommand(IDCANCEL, [this] { Finish(); });
  }

  void Start(TNumEdit* target) {
    target_ = target;
    entry_ = target->Text();
    if (!Create()) return;
    SetItemText(kKeyDisplay, entry_);
    int w, h, sw = g_screenW, sh = g_screenH;
    ClientSize(&w, &h);
    if (sw <= 0 || sh <= 0) ScreenSize(&sw, &sh);
    MoveTo(std::max(0, sw - w - 16), std::max(0, (sh - h) / 2));
  }
  void Forget(TNumEdit* target) {
    if (target_ == target) Finish();
  }

 private:
  void Key(int id, char c) {
    OnCommand(id, [this, c] {
      entry_ += c;
      SetItemText(kKeyDisplay, entry_);
    });
  }
  void Finish() {
    target_ = nullptr;
    Destroy(IDCANCEL);
  }
  TNumEdit* target_ = nullptr;
  std::string entry_;
};

Keypad* g_keypad = nullptr;  // made at the first use; lives as long as the process

Keypad& TheKeypad() {
  if (!g_keypad) g_keypad = new Keypad;
  return *g_keypad;
}


// One printf conversion for a double and nothing that reads arguments beyond it.
bool SafeFloatFormat(std::string_view f) {
  int conversions = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (i + 1 < f.size() && f[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < f.size() && std::string_view("+- #0").find(f[j]) != std::string_view::npos) ++j;
    while (j < f.size() && (std::isdigit(static_cast<unsigned char>(f[j])) || f[j] == '.')) ++j;
    if (j >= f.size() || std::string_view("fFeEgG").find(f[j]) == std::string_view::npos) return false;
    ++conversions;
    i = j;
  }
  return conversions == 1;
}

}  // namespace

void InitSais(int screenW, int screenH) {
  g_screenW = screenW;
  g_screenH = screenH;
}

void SetOkAdjust(bool on) { g_okAdjust = on; }

Dialog* GetHwndClavier() {
  Dialog* k = nullptr;
  RunOnUi([&] { k = &TheKeypad(); });
  return k;
}

TNumEdit::TNumEdit(Dialog* parent, int id, int justify, const Font* font, Rgb textColor,
                   const Brush* bkgnd)
    : parent_(parent), id_(id), justify_(justify), textColor_(textColor) {
  if (font) {
    hasFont_ = true;
    font_ = *font;
  }
  if (bkgnd) {
    hasBrush_ = true;
    brush_ = *bkgnd;
  }
  RunOnUi([this] { parent_->Attach(id_, this); });
}

TNumEdit::~TNumEdit() {
  RunOnUi([this] {
    if (g_keypad) g_keypad->Forget(this);
    parent_->Detach(id_);
  });
}

std::string TNumEdit::Text() const { return parent_->GetItemText(id_); }

void TNumEdit::SetRange(double min, double max) {
  min_ = min;
  max_ = std::max(min, max);
}

double TNumEdit::Bounded(double v) const {
  if (std::isnan(v)) return min_;
  return std::clamp(v, min_, max_);
}

void TNumEdit::SetNumber(double v) {
  RunOnUi([&] {
    Put(Bounded(v));
    typed_ = false;
    setting_ = true;
    parent_->SetItemText(id_, Format(Get()));
    setting_ = false;
  });
}

void TNumEdit::Commit(std::string_view text) {
  RunOnUi([&] {
    double v;
    SetNumber(Parse(text, &v) ? v : Get());
  });
}

void TNumEdit::ShowKeypad() {
  RunOnUi([this] { TheKeypad().Start(this); });  // UI thread: g_keypad has one writer
}

bool TNumEdit::Filter(Notify code) {
  if (code == Notify::Change && !setting_) {
    typed_ = true;
    if (g_okAdjust) return true;
    double v;
    if (Parse(Text(), &v) && v >= min_ && v <= max_) Put(v);
    return false;
  }
  if (code == Notify::KillFocus && typed_) Commit(Text());
  return false;
}

CtlColors TNumEdit::Colors() const {
  CtlColors c;
  c.brush = hasBrush_ ? brush_ : Brush::Solid(kWhite);
  c.hasText = true;
  c.text = textColor_;
  return c;
}

void TNumEdit::WindowOpened() {
  ControlState* c = parent_->Find(id_);
  if (!c) return;
  c->text = Format(Get());
  c->justify = justify_;
  if (hasFont_) c->font = font_;
  typed_ = false;
}

void TNumEdit::Pressed() {
  if (UseKeypad) ShowKeypad();
}

void TNumEdit::Enter() {
  if (typed_) Commit(Text());
}

// --- float ---

void TFloatEdit::SetParams(float min, float max, std::string_view format, std::string_view note) {
  format_ = SafeFloatFormat(format) ? std::string(format) : std::string("%g");
  note_ = std::string(note);
  SetRange(min, max);
  value = static_cast<float>(Bounded(value));
}

std::string TFloatEdit::Format(double v) const {
  char buf[64];
  std::snprintf(buf, sizeof buf, format_.c_str(), v);
  return buf + note_;
}

bool TFloatEdit::Parse(std::string_view text, double* v) const {
  std::string_view t = plat::TrimBlanks(text);
  if (!note_.empty() && t.size() >= note_.size() && t.substr(t.size() - note_.size()) == note_)
    t = plat::TrimBlanks(t.substr(0, t.size() - note_.size()));
  std::string s(t);
  std::replace(s.begin(), s.end(), ',', '.');  // a decimal comma reads as well
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(s.c_str(), &end);
  if (*end != '\0' || errno != 0 || !std::isfinite(d)) return false;
  *v = d;
  return true;
}

// --- long ---

void TLongEdit::Init(long min, long max) {
  SetRange(static_cast<double>(min), static_cast<double>(max));
  value = static_cast<long>(Bounded(static_cast<double>(value)));
}

std::string TLongEdit::Format(double v) const { return std::to_string(static_cast<long>(v)); }

bool TLongEdit::Parse(std::string_view text, double* v) const {
  std::string s(plat::TrimBlanks(text));
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long l = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || errno != 0) return false;
  *v = static_cast<double>(l);
  return true;
}

// --- duration ---

TDureeEdit::TDureeEdit(Dialog* parent, long minSeconds, long maxSeconds, int id, int justify,
                       const Font* font, Rgb textColor, const Brush* bkgnd)
    : TNumEdit(parent, id, justify, font, textColor, bkgnd) {
  SetRange(static_cast<double>(minSeconds), static_cast<double>(maxSeconds));
  value = static_cast<long>(Bounded(0));
}

std::string TDureeEdit::Format(double v) const { return FormatDuration(static_cast<long>(v)); }

bool TDureeEdit::Parse(std::string_view text, double* v) const {
  long s;
  if (!ParseDuration(text, &s)) return false;
  *v = static_cast<double>(s);
  return true;
}

std::string FormatDuration(long seconds) {
  bool neg = seconds < 0;
  unsigned long s = neg ? 0UL - static_cast<unsigned long>(seconds) : static_cast<unsigned long>(seconds);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lu:%02lu:%02lu", neg ? "-" : "", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

bool ParseDuration(std::string_view text, long* seconds) {
  std::string_view t = plat::TrimBlanks(text);
  if (t.empty()) return false;
  long parts[3];
  int n = 0;
  size_t start = 0;
  while (true) {
    size_t colon = t.find(':', start);
    std::string_view p = t.substr(start, colon == std::string_view::npos ? t.npos : colon - start);
    if (p.empty() || p.size() > 9 || n == 3) return false;
    long v = 0;
    for (char c : p) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      v = v * 10 + (c - '0');
    }
    parts[n++] = v;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (n > 1 && parts[n - 1] > 59) return false;
  if (n == 3 && parts[1] > 59) return false;
  if (n == 1) *seconds = parts[0];
  else if (n == 2) *seconds = parts[0] * 3600 + parts[1] * 60;
  else *seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  return true;
}

}  // namespace ui
