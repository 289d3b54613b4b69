// The FLTK backend: real windows under X. Widgets mirror the dialog's model; user input goes
// back through the dialog's user-input calls, so both backends run the same logic.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>
#include <deque>
#include <mutex>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/codepage.h"
#include "ui/backend.h"
#include "ui/dialogh.h"

namespace ui {
namespace {

Fl_Color ToFl(Rgb c) { return fl_rgb_color((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

Fl_Font FontFace(const Font& f) {
  std::string face;
  for (char c : f.face) face += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Fl_Font base = FL_HELVETICA;
  if (face.find("courier") != std::string::npos || face.find("mono") != std::string::npos)
    base = FL_COURIER;
  else if (face.find("times") != std::string::npos || face.find("serif") == 0)
    base = FL_TIMES;
  return f.weight >= 600 ? base + FL_BOLD : base;
}

int FontPixels(const Font& f) {
  if (f.height != 0) return std::abs(f.height);
  return std::max(6, (f.pointSize * 96 + 36) / 72);
}

// Display text: UTF-8, mnemonic '&' removed ("&&" stays one '&').
std::string Label(const std::string& cp1252, bool mnemonics) {
  std::string t;
  for (size_t i = 0; i < cp1252.size(); ++i) {
    char c = cp1252[i];
    if (c == '\r') continue;
    if (mnemonics && c == '&') {
      if (i + 1 < cp1252.size() && cp1252[i + 1] == '&') ++i;
      else continue;
    }
    t += c;
  }
  return plat::Cp1252ToUtf8(t);
}

// Fills a rectangle with a brush; patterns are tiled from the window's origin.
void Paint(const Brush& b, int x, int y, int w, int h, Rgb fallback) {
  switch (b.kind) {
    case Brush::Kind::Hollow: return;
    case Brush::Kind::Solid: fl_rectf(x, y, w, h, ToFl(b.color)); return;
    case Brush::Kind::Default: fl_rectf(x, y, w, h, ToFl(fallback)); return;
    case Brush::Kind::Pattern: break;
  }
  const Bitmap& bm = *b.pattern;
  if (bm.width <= 0 || bm.height <= 0) return;
  std::vector<unsigned char> rgb;
  rgb.reserve(bm.pixels.size() * 3);
  for (Rgb p : bm.pixels) {
    rgb.push_back((p >> 16) & 0xFF);
    rgb.push_back((p >> 8) & 0xFF);
    rgb.push_back(p & 0xFF);
  }
  Fl_RGB_Image img(rgb.data(), bm.width, bm.height, 3);
  fl_push_clip(x, y, w, h);
  for (int ty = y - y % bm.height; ty < y + h; ty += bm.height)
    for (int tx = x - x % bm.width; tx < x + w; tx += bm.width) img.draw(tx, ty);
  fl_pop_clip();
}

struct Native;

// Every widget knows its dialog and control index.
struct Bound {
  Dialog* d = nullptr;
  int index = -1;
  ControlState& State() const { return d->Controls()[index]; }
  int Id() const { return State().def.id; }
  CtlColors Colors() const { return d->CtlColor(Id(), Dialog::TypeOf(State().def.kind)); }
  Rgb TextColor(const CtlColors& c) const { return c.hasText ? c.text : kBlack; }
  void ApplyFont(Fl_Widget* w) const {
    const Font& f = State().font ? *State().font : d->Template().font;
    w->labelfont(FontFace(f));
    w->labelsize(FontPixels(f));
  }
};

// Static texts, group boxes, frames and icons: drawn by us over the window's background.
class Painted : public Fl_Widget, public Bound {
 public:
  Painted(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
  void draw() override {
    const ControlState& s = State();
    CtlColors c = Colors();
    const Font& f = s.font ? *s.font : d->Template().font;
    fl_font(FontFace(f), FontPixels(f));
    Fl_Color text = s.enabled ? ToFl(TextColor(c)) : FL_INACTIVE_COLOR;
    switch (s.def.kind) {
      case Kind::GroupBox: {
        int top = y() + fl_height() / 2;
        fl_draw_box(FL_ENGRAVED_FRAME, x(), top, w(), h() - (top - y()), FL_GRAY);
        std::string l = Label(s.text, true);
        if (l.empty()) return;
        int tw = static_cast<int>(fl_width(l.c_str())) + 4;
        // The frame line stops behind the text, as under the text of any group box.
        Paint(c.transparent ? d->EraseBackground() : c.brush, x() + 6, y(), tw, fl_height(),
              BackgroundColor());
        fl_color(text);
        fl_draw(l.c_str(), x() + 8, y() + fl_height() - fl_descent());
        return;
      }
      case Kind::EtchedFrame:
        fl_draw_box(FL_ENGRAVED_FRAME, x(), y(), w(), h(), FL_GRAY);
        return;
      case Kind::Icon: DrawIcon(s.text); return;
      case Kind::Edit: {  // read-only, centred or right-aligned: FLTK's inputs align left only
        Fl_Color bg = c.brush.kind == Brush::Kind::Solid ? ToFl(c.brush.color) : FL_WHITE;
        fl_draw_box(FL_DOWN_BOX, x(), y(), w(), h(), bg);
        break;
      }
      default: break;
    }
    if (!c.transparent && c.brush.kind != Brush::Kind::Default && s.def.kind != Kind::Edit)
      Paint(c.brush, x(), y(), w(), h(), BackgroundColor());
    fl_color(text);
    Fl_Align a = FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP;
    if (s.def.style & style::Right) a |= FL_ALIGN_RIGHT;
    else if (!(s.def.style & style::Center)) a |= FL_ALIGN_LEFT;
    std::string l = Label(s.text, true);
    fl_draw(l.c_str(), x(), y(), w(), h(), a, nullptr, 0);
  }

 private:
  Rgb BackgroundColor() const { return d->hasBkgnd ? d->bkgnd : kFaceGrey; }
  void DrawIcon(const std::string& which) {
    int cx = x() + w() / 2, cy = y() + h() / 2, r = std::min(w(), h()) / 2;
    auto disc = [&](Fl_Color col, const char* glyph) {
      fl_color(col);
      fl_pie(cx - r, cy - r, 2 * r, 2 * r, 0, 360);
      fl_color(FL_WHITE);
      fl_font(FL_HELVETICA_BOLD, r * 3 / 2);
      fl_draw(glyph, cx - r, cy - r, 2 * r, 2 * r, FL_ALIGN_CENTER, nullptr, 0);
    };
    if (which == "stop") return disc(fl_rgb_color(200, 30, 30), "X");
    if (which == "question") return disc(fl_rgb_color(30, 90, 200), "?");
    if (which == "information") return disc(fl_rgb_color(30, 90, 200), "i");
    if (which == "exclamation") {
      fl_color(fl_rgb_color(240, 200, 20));
      fl_polygon(cx, cy - r, cx + r, cy + r, cx - r, cy + r);
      fl_color(FL_BLACK);
      fl_font(FL_HELVETICA_BOLD, r);
      fl_draw("!", cx - r, cy - r / 3, 2 * r, r, FL_ALIGN_CENTER, nullptr, 0);
      return;
    }
    int id = which.size() > 1 && which[0] == '#' ? std::atoi(which.c_str() + 1) : 1;
    auto bm = ProgramIcon(id);
    std::vector<unsigned char> rgba;
    for (Rgb p : bm->pixels) {
      rgba.push_back((p >> 16) & 0xFF);
      rgba.push_back((p >> 8) & 0xFF);
      rgba.push_back(p & 0xFF);
      rgba.push_back(p == kTransparent ? 0 : 0xFF);
    }
    Fl_RGB_Image img(rgba.data(), bm->width, bm->height, 4);
    img.draw(x() + (w() - bm->width) / 2, y() + (h() - bm->height) / 2);
  }
};

// Focus and Enter of edit-like widgets go to the dialog.
template <class W>
class Focusing : public W, public Bound {
 public:
  Focusing(int x, int y, int w, int h) : W(x, y, w, h) {}
  int handle(int e) override {
    if (e == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
        !(State().def.style & style::MultiLine) && State().def.kind == Kind::Edit) {
      d->PressEnter(Id());
      return 1;
    }
    int r = W::handle(e);
    if (e == FL_FOCUS) d->FocusChanged(Id());
    if (e == FL_PUSH && State().def.kind == Kind::Edit) {
      if (ControlHook* h = d->HookOf(Id())) h->Pressed();
    }
    return r;
  }
};

class Trackbar : public Fl_Slider, public Bound {
 public:
  Trackbar(int x, int y, int w, int h) : Fl_Slider(x, y, w, h) {}
  // The arrows are the slider's own; Home, End and the page keys move as on a trackbar (a page
  // is a fifth of the range).
  int handle(int e) override {
    if (e == FL_KEYBOARD) {
      const ControlState& s = State();
      int page = std::max(1, (s.rangeMax - s.rangeMin) / 5);
      switch (Fl::event_key()) {
        case FL_Home: return Move(s.rangeMin);
        case FL_End: return Move(s.rangeMax);
        case FL_Page_Up: return Move(s.pos - page);
        case FL_Page_Down: return Move(s.pos + page);
        default: break;
      }
    }
    return Fl_Slider::handle(e);
  }
  void draw() override {
    Fl_Slider::draw();
    const ControlState& s = State();
    if (!(s.def.style & style::Ticks) || s.rangeMax <= s.rangeMin) return;
    fl_color(FL_BLACK);
    bool vert = !(s.def.style & style::Horizontal);
    int n = s.rangeMax - s.rangeMin;
    int len = (vert ? h() : w()) - 16;
    for (int i = 0; i <= n; ++i) {
      int p = (vert ? y() : x()) + 8 + len * i / n;
      if (vert) {
        fl_line(x(), p, x() + 3, p);
        fl_line(x() + w() - 4, p, x() + w() - 1, p);
      } else {
        fl_line(p, y(), p, y() + 3);
        fl_line(p, y() + h() - 4, p, y() + h() - 1);
      }
    }
  }

 private:
  int Move(int pos) {
    d->MoveTrackbar(Id(), pos);  // the model keeps it within the range
    return 1;
  }
};

class DialogWindow : public Fl_Double_Window {
 public:
  DialogWindow(Dialog* d, int w, int h) : Fl_Double_Window(w, h), d_(d) {}
  void draw() override {
    Paint(d_->EraseBackground(), 0, 0, w(), h(), kFaceGrey);
    draw_children();
  }
  int handle(int e) override {
    if (e == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      d_->PressEnter(kNoId);
      return 1;
    }
    return Fl_Double_Window::handle(e);
  }

 private:
  Dialog* d_;
};

struct Native {
  DialogWindow* win = nullptr;
  std::vector<Fl_Widget*> widgets;  // by control index
  struct Menu {
    std::unique_ptr<std::vector<std::string>> labels;
    std::unique_ptr<std::vector<Fl_Menu_Item>> items;
  };
  std::map<int, Menu> menus;  // drop-down lists, by control index
  std::string title;
  bool topmostApplied = false;
  int raisesApplied = 0, flashesApplied = 0, focusApplied = kNoId;
};

Native& N(Dialog& d) { return *static_cast<Native*>(d.native); }

void SetWmState(Fl_Window* w, const char* state, bool on) {
  if (!w->shown()) return;
  ::Window xw = fl_xid(w);
  Atom wmState = XInternAtom(fl_display, "_NET_WM_STATE", False);
  Atom s = XInternAtom(fl_display, state, False);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xw;
  ev.xclient.message_type = wmState;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = on ? 1 : 0;
  ev.xclient.data.l[1] = static_cast<long>(s);
  ev.xclient.data.l[3] = 1;
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  if (on) {  // without a window manager the property itself tells
    XChangeProperty(fl_display, xw, wmState, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&s), 1);
  }
  XFlush(fl_display);
}

int Px(int du, int base, int div) { return du * base / div; }

// A widget of type W bound to control index, with cb (if any) as its callback.
template <class W>
W* MakeBound(Dialog& d, int index, int x, int y, int w, int h, Fl_Callback* cb = nullptr) {
  auto* wd = new W(x, y, w, h);
  Bound* b = wd;  // Fl_Input_ has an index() of its own
  b->d = &d;
  b->index = index;
  if (cb) wd->callback(cb, b);
  return wd;
}

Bound* Of(void* p) { return static_cast<Bound*>(p); }

void OnClick(Fl_Widget*, void* p) { Of(p)->d->Click(Of(p)->Id()); }

// A multi-line edit holds its line breaks as CR LF, as the programs write them; FLTK breaks lines
// at LF alone and would draw each CR.
std::string ShownLines(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::string HeldLines(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

void OnText(Fl_Widget* w, void* p) {
  Bound* b = Of(p);
  std::string clean;
  for (char ch : plat::Utf8ToCp1252(static_cast<Fl_Input*>(w)->value()))
    if (!(b->State().def.style & style::Number) || std::isdigit(static_cast<unsigned char>(ch))) clean += ch;
  if (b->State().def.style & style::MultiLine) clean = HeldLines(clean);
  b->d->TextEdited(b->Id(), clean);
}

void OnChoice(Fl_Widget* w, void* p) { Of(p)->d->SelectItem(Of(p)->Id(), static_cast<Fl_Choice*>(w)->value()); }

void OnBrowser(Fl_Widget* w, void* p) {
  Of(p)->d->SelectItem(Of(p)->Id(), static_cast<Fl_Hold_Browser*>(w)->value() - 1);
}

void OnSlider(Fl_Widget* w, void* p) {
  Of(p)->d->MoveTrackbar(Of(p)->Id(), static_cast<int>(std::lround(static_cast<Fl_Slider*>(w)->value())));
}

Fl_Widget* MakeWidget(Dialog& d, int index) {
  const Control& c = d.Controls()[index].def;
  int x = Px(c.x, d.geo.cx, 4), y = Px(c.y, d.geo.cy, 8);
  int w = std::max(1, Px(c.w, d.geo.cx, 4)), h = std::max(1, Px(c.h, d.geo.cy, 8));
  switch (c.kind) {
    case Kind::Button: return MakeBound<Focusing<Fl_Button>>(d, index, x, y, w, h, OnClick);
    case Kind::CheckBox: return MakeBound<Focusing<Fl_Check_Button>>(d, index, x, y, w, h, OnClick);
    case Kind::Radio: return MakeBound<Focusing<Fl_Round_Button>>(d, index, x, y, w, h, OnClick);
    case Kind::Edit: {
      // Read-only and aligned: drawn by us, FLTK's inputs align left only.
      if ((c.style & style::ReadOnly) && (c.style & (style::Center | style::Right)))
        return MakeBound<Painted>(d, index, x, y, w, h);
      Fl_Input* in = (c.style & style::MultiLine)
                         ? static_cast<Fl_Input*>(MakeBound<Focusing<Fl_Multiline_Input>>(d, index, x, y, w, h, OnText))
                         : MakeBound<Focusing<Fl_Input>>(d, index, x, y, w, h, OnText);
      if (c.style & style::ReadOnly) in->readonly(1);
      in->when(FL_WHEN_CHANGED);
      return in;
    }
    case Kind::DropList:
      return MakeBound<Focusing<Fl_Choice>>(d, index, x, y, w, Px(12, d.geo.cy, 8) + 4, OnChoice);
    case Kind::ListBox: {
      auto* br = MakeBound<Focusing<Fl_Hold_Browser>>(d, index, x, y, w, h, OnBrowser);
      br->format_char(0);
      return br;
    }
    case Kind::Progress: {
      auto* p = MakeBound<Focusing<Fl_Progress>>(d, index, x, y, w, h);
      p->selection_color(fl_rgb_color(40, 110, 210));
      return p;
    }
    case Kind::Trackbar: {
      auto* t = MakeBound<Trackbar>(d, index, x, y, w, h, OnSlider);
      t->type((c.style & style::Horizontal) ? FL_HOR_NICE_SLIDER : FL_VERT_NICE_SLIDER);
      t->step(1);
      return t;
    }
    default: return MakeBound<Painted>(d, index, x, y, w, h);
  }
}

// Model -> widget for one control.
void Update(Dialog& d, int index) {
  Native& n = N(d);
  Fl_Widget* w = n.widgets[index];
  ControlState& s = d.Controls()[index];
  Bound* b = dynamic_cast<Bound*>(w);
  b->ApplyFont(w);
  s.visible ? w->show() : w->hide();
  s.enabled ? w->activate() : w->deactivate();
  CtlColors colors = b->Colors();
  w->labelcolor(ToFl(b->TextColor(colors)));
  switch (s.def.kind) {
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::Radio: {
      std::string l = Label(s.text, true);
      std::string esc;
      for (char c : l) esc += c == '@' ? std::string("@@") : std::string(1, c);
      w->copy_label(esc.c_str());
      if (s.def.kind != Kind::Button) static_cast<Fl_Button*>(w)->value(s.checked ? 1 : 0);
      break;
    }
    case Kind::Edit: {
      auto* in = dynamic_cast<Fl_Input*>(w);
      if (!in) break;  // drawn by us
      std::string t = plat::Cp1252ToUtf8(s.def.style & style::MultiLine ? ShownLines(s.text) : s.text);
      if (t != in->value()) in->value(t.c_str());
      in->textfont(w->labelfont());
      in->textsize(w->labelsize());
      in->textcolor(ToFl(b->TextColor(colors)));
      in->color(colors.brush.kind == Brush::Kind::Solid ? ToFl(colors.brush.color) : FL_WHITE);
      break;
    }
    case Kind::DropList: {
      auto* ch = static_cast<Fl_Choice*>(w);
      // The choice points into its items and their labels: the new ones replace the old ones
      // only once it points to them.
      Native::Menu m;
      m.labels = std::make_unique<std::vector<std::string>>();
      m.items = std::make_unique<std::vector<Fl_Menu_Item>>();
      for (const std::string& it : s.items) {
        std::string l;
        for (char c : Label(it, false)) l += (c == '&' || c == '@') ? std::string(2, c) : std::string(1, c);
        m.labels->push_back(l);
      }
      for (const std::string& l : *m.labels)
        m.items->push_back(Fl_Menu_Item{l.c_str(), 0, nullptr, nullptr, 0, 0, 0, 0, 0});
      m.items->push_back(Fl_Menu_Item{nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0});
      ch->menu(m.items->data());
      ch->textfont(w->labelfont());
      ch->textsize(w->labelsize());
      if (s.sel >= 0) ch->value(s.sel);
      n.menus[index] = std::move(m);
      break;
    }
    case Kind::ListBox: {
      auto* br = static_cast<Fl_Hold_Browser*>(w);
      br->clear();
      for (const std::string& it : s.items) br->add(plat::Cp1252ToUtf8(it).c_str());
      br->textfont(w->labelfont());
      br->textsize(w->labelsize());
      if (s.sel >= 0) br->value(s.sel + 1);
      break;
    }
    case Kind::Progress: {
      auto* p = static_cast<Fl_Progress*>(w);
      p->minimum(static_cast<float>(s.rangeMin));
      p->maximum(static_cast<float>(s.rangeMax));
      p->value(static_cast<float>(s.pos));
      break;
    }
    case Kind::Trackbar: {
      auto* sl = static_cast<Fl_Slider*>(w);
      sl->bounds(s.rangeMin, s.rangeMax);
      sl->value(s.pos);
      if (colors.brush.kind == Brush::Kind::Solid) sl->color(ToFl(colors.brush.color));
      break;
    }
    default: break;
  }
}

void UpdateWindow(Dialog& d) {
  Native& n = N(d);
  std::string title = plat::Cp1252ToUtf8(d.Template().caption);
  if (title != n.title) {
    n.title = title;
    n.win->copy_label(title.c_str());
  }
  if (n.win->x() != d.geo.x || n.win->y() != d.geo.y) n.win->position(d.geo.x, d.geo.y);
  if (n.win->shown()) {
    if (n.topmostApplied != d.topmost) {
      SetWmState(n.win, "_NET_WM_STATE_ABOVE", d.topmost);
      n.topmostApplied = d.topmost;
    }
    if (n.raisesApplied != d.raises) {
      n.raisesApplied = d.raises;
      n.win->show();  // maps and raises
      XRaiseWindow(fl_display, fl_xid(n.win));
    }
    if (n.flashesApplied != d.flashes) {
      n.flashesApplied = d.flashes;
      SetWmState(n.win, "_NET_WM_STATE_DEMANDS_ATTENTION", d.flashes % 2 == 1);
    }
  }
  bool wantActive = d.blocked == 0;
  if (wantActive != (n.win->active() != 0)) {
    if (wantActive) n.win->activate();
    else n.win->deactivate();
  }
  int idx = d.IndexOf(d.focused);
  if (d.focused != n.focusApplied) {
    n.focusApplied = d.focused;
    if (idx >= 0) n.widgets[idx]->take_focus();
  }
  n.win->redraw();
}

class FltkBackend : public Backend {
 public:
  BackendKind Kind() const override { return BackendKind::Fltk; }

  void Prepare() override {
    Fl::lock();  // enables Fl::awake from other threads; the UI thread holds it from now on
    fl_open_display();
  }

  // Our own queue, with at most one wake-up in FLTK's small ring: a burst of posts (also from
  // the UI thread itself) never fills the ring, and a nested loop started by a task goes on
  // taking the tasks after it, in order.
  void Post(std::function<void()> task) override {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mu_);
      tasks_.push_back(std::move(task));
      wake = !wakePending_;
      wakePending_ = true;
    }
    if (wake) Fl::awake(&Drain, this);
  }

  void RunUntil(const std::function<bool()>& done) override {
    while (!done()) Fl::wait(1.0);
  }

  uint64_t AddTimer(uint32_t periodMs, std::function<void()> tick) override {
    auto* t = new TimerRec{periodMs / 1000.0, std::move(tick)};
    uint64_t id = ++lastTimer_;
    timers_[id] = t;
    Fl::add_timeout(t->period, &OnTimer, t);
    return id;
  }

  void RemoveTimer(uint64_t timer) override {
    auto it = timers_.find(timer);
    if (it == timers_.end()) return;
    Fl::remove_timeout(&OnTimer, it->second);
    delete it->second;
    timers_.erase(it);
  }

  bool Open(Dialog& d) override {
    const Font& f = d.Template().font;
    fl_font(FontFace(f), FontPixels(f));
    double avg = fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26.0;
    d.geo.cx = static_cast<int>(avg + 1) / 2;
    d.geo.cy = fl_height();
    int sw, sh;
    Screen(&sw, &sh);
    PlaceWindow(d, sw, sh);
    if (d.Template().style & wstyle::CenterMouse) {
      int mx, my;
      Fl::get_mouse(mx, my);
      d.geo.x = std::clamp(mx - d.geo.w / 2, 0, std::max(0, sw - d.geo.w));
      d.geo.y = std::clamp(my - d.geo.h / 2, 0, std::max(0, sh - d.geo.h));
    }
    auto* n = new Native;
    d.native = n;
    n->win = new DialogWindow(&d, std::max(1, d.geo.w), std::max(1, d.geo.h));
    n->win->begin();
    for (size_t i = 0; i < d.Controls().size(); ++i) n->widgets.push_back(MakeWidget(d, static_cast<int>(i)));
    n->win->end();
    n->win->callback([](Fl_Widget*, void* p) { static_cast<Dialog*>(p)->PressClose(); }, &d);
    n->win->position(d.geo.x, d.geo.y);
    for (size_t i = 0; i < d.Controls().size(); ++i) Update(d, static_cast<int>(i));
    UpdateWindow(d);
    return true;
  }

  void Show(Dialog& d) override {
    Native& n = N(d);
    n.win->show();
    UpdateWindow(d);
    Fl::flush();
  }

  void Close(Dialog& d) override {
    Native* n = &N(d);
    n->win->hide();
    Fl::delete_widget(n->win);  // deferred: we may be inside one of its callbacks
    d.native = nullptr;
    Post([n] { delete n; });
  }

  void Refresh(Dialog& d, int index) override {
    if (!d.native) return;
    if (index >= 0) Update(d, index);
    UpdateWindow(d);
  }

  void Screen(int* w, int* h) override {
    *w = Fl::w();
    *h = Fl::h();
  }

  bool Visible(Dialog& d) override { return d.native && N(d).win->visible(); }

 private:
  struct TimerRec {
    double period;
    std::function<void()> tick;
  };
  static void Drain(void* p) {
    auto* self = static_cast<FltkBackend*>(p);
    {
      std::lock_guard<std::mutex> lock(self->mu_);
      self->wakePending_ = false;
    }
    while (true) {
      std::function<void()> task;
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(self->mu_);
        if (self->tasks_.empty()) return;
        task = std::move(self->tasks_.front());
        self->tasks_.pop_front();
        // The task may run a modal loop that never comes back here: the tasks behind it get a
        // wake-up of their own.
        wake = !self->tasks_.empty() && !self->wakePending_;
        if (wake) self->wakePending_ = true;
      }
      if (wake) Fl::awake(&Drain, self);
      task();
    }
  }
  static void OnTimer(void* p) {
    auto* t = static_cast<TimerRec*>(p);
    Fl::repeat_timeout(t->period, &OnTimer, t);
    auto tick = t->tick;  // the tick may remove its own timer
    tick();
  }
  std::map<uint64_t, TimerRec*> timers_;
  uint64_t lastTimer_ = 0;
  std::mutex mu_;
  std::deque<std::function<void()>> tasks_;
  bool wakePending_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakeFltkBackend() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  // Xlib is used from this thread (the probe) and from the UI thread: it must be made
  // thread-safe before its first call.
  XInitThreads();
  ::Display* dpy = XOpenDisplay(name);
  if (!dpy) return nullptr;
  XCloseDisplay(dpy);
  return std::make_unique<FltkBackend>();
}

}  // namespace ui
