// Numeric fields bound to edit controls of a dialog, and the on-screen keypad.
//
// A field keeps a value member (value), always within its range, and shows it with its display
// format. Setting it (SetValue) rewrites the control's text, which raises the control's change
// notification like any text change of an edit. Typed text is taken in when the user confirms
// it (Enter, leaving the field, OK on the keypad): it is read, brought into the range, shown
// with the format and raised as one change. Until then, with SetOkAdjust(true) (what the
// plug-ins ask for) the keystrokes raise nothing, so that no half-typed number reaches the
// program; with SetOkAdjust(false) each keystroke raises a change, and value follows the text
// while it reads as a number within the range.
//
// Durations (TDureeEdit) are seconds, shown as h:mm:ss; typed as h:mm:ss, h:mm or seconds.
#pragma once
#include <string>
#include <string_view>

#include "ui/dialog.h"

namespace ui {

// Screen size for placing the keypad; once, before fields are made.
void InitSais(int screenW, int screenH);
void SetOkAdjust(bool on);
// The keypad window (made at the first call); visible while the user types on it.
Dialog* GetHwndClavier();

class TNumEdit : public ControlHook {
 public:
  // justify: 0 left, 1 centre, 2 right. font, bkgnd: null for the template's own.
  TNumEdit(Dialog* parent, int id, int justify, const Font* font, Rgb textColor, const Brush* bkgnd);
  ~TNumEdit() override;
  TNumEdit(const TNumEdit&) = delete;
  TNumEdit& operator=(const TNumEdit&) = delete;

  // A click in the field opens the keypad.
  bool UseKeypad = false;

  int Id() const { return id_; }
  Dialog* Parent() const { return parent_; }
  // The text of the control as the user left it (for the keypad).
  std::string Text() const;
  // Takes text in as the user's entry: read, bounded, shown, one change raised. A text that
  // is not a number puts the current value back.
  void Commit(std::string_view text);
  void ShowKeypad();

  bool Filter(Notify code) override;
  CtlColors Colors() const override;
  void WindowOpened() override;
  void Pressed() override;
  void Enter() override;

 protected:
  // The subclass's value as a double, its range, its display and its reading of a text.
  virtual double Get() const = 0;
  virtual void Put(double v) = 0;
  virtual std::string Format(double v) const = 0;
  virtual bool Parse(std::string_view text, double* v) const = 0;
  void SetRange(double min, double max);
  // Bounds v, stores it and shows it (raising the change once the window is there).
  void SetNumber(double v);
  double Bounded(double v) const;

 private:
  Dialog* parent_;
  int id_;
  int justify_;
  bool hasFont_ = false;
  Font font_;
  Rgb textColor_;
  bool hasBrush_ = false;
  Brush brush_;
  double min_ = -1e300, max_ = 1e300;
  bool setting_ = false;  // the text is being written by the field itself
  bool typed_ = false;    // the user typed since the value was last shown
};

class TFloatEdit : public TNumEdit {
 public:
  using TNumEdit::TNumEdit;
  float value = 0.0f;
  // format: one printf conversion for a double ("%.0f", "%+.1f"); note: a second text shown
  // after the number (may be empty).
  void SetParams(float min, float max, std::string_view format, std::string_view note);
  void SetValue(float v) { SetNumber(v); }

 protected:
  double Get() const override { return value; }
  void Put(double v) override { value = static_cast<float>(v); }
  std::string Format(double v) const override;
  bool Parse(std::string_view text, double* v) const override;

 private:
  std::string format_ = "%g";
  std::string note_;
};

class TLongEdit : public TNumEdit {
 public:
  using TNumEdit::TNumEdit;
  long value = 0;
  void Init(long min, long max);
  void SetValue(long v) { SetNumber(static_cast<double>(v)); }

 protected:
  double Get() const override { return static_cast<double>(value); }
  void Put(double v) override { value = static_cast<long>(v); }
  std::string Format(double v) const override;
  bool Parse(std::string_view text, double* v) const override;
};

class TDureeEdit : public TNumEdit {
 public:
  TDureeEdit(Dialog* parent, long minSeconds, long maxSeconds, int id, int justify, const Font* font,
             Rgb textColor, const Brush* bkgnd);
  long value = 0;
  void SetValue(long seconds) { SetNumber(static_cast<double>(seconds)); }

 protected:
  double Get() const override { return static_cast<double>(value); }
  void Put(double v) override { value = static_cast<long>(v); }
  std::string Format(double v) const override;
  bool Parse(std::string_view text, double* v) const override;
};

// Reads and formats durations (seconds as h:mm:ss), for the duration field and its users.
std::string FormatDuration(long seconds);
bool ParseDuration(std::string_view text, long* seconds);

}  // namespace ui
