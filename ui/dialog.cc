#include "ui/dialog.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ui/backend.h"

namespace ui {
namespace {

bool IsEdit(const ControlState& c) { return c.def.kind == Kind::Edit; }

// The open windows, oldest first (UI thread only).
std::vector<Dialog*>& OpenWindows() {
  static auto* list = new std::vector<Dialog*>;
  return *list;
}

}  // namespace

template <class F>
auto Dialog::Ui(F&& f) -> decltype(f()) {
  using R = decltype(f());
  if (OnUiThread()) return f();
  if constexpr (std::is_void_v<R>) {
    RunOnUi(f);
  } else {
    R r{};
    RunOnUi([&] { r = f(); });
    return r;
  }
}

Dialog::Dialog(Dialog* parent, const DialogTemplate& tpl) : parent_(parent), tpl_(tpl) {
  for (const Control& c : tpl_.controls) {
    ControlState s;
    s.def = c;
    if (c.kind != Kind::ListBox && c.kind != Kind::DropList) s.text = c.text;
    s.enabled = !(c.style & style::Disabled);
    s.visible = !(c.style & style::Hidden);
    controls_.push_back(std::move(s));
  }
  alive_ = std::make_shared<Dialog*>(this);
}

Dialog::Dialog(Dialog* parent, int resId, const ResourceModule* module)
    : Dialog(parent, [&] {
        const ResourceModule& m = module ? *module : AppModule();
        const DialogTemplate* t = m.Resources().Dialog(resId);
        return t ? *t : DialogTemplate{};
      }()) {
  const ResourceModule& m = module ? *module : AppModule();
  valid_ = m.Resources().Dialog(resId) != nullptr;
}

Dialog::~Dialog() {
  RunOnUi([this] {
    EndWindow(IDCANCEL);
    *alive_ = nullptr;
  });
}

bool Dialog::Open(bool modal) {
  if (!valid_) return false;
  if (open_) return true;
  {
    std::lock_guard<std::mutex> lock(waitMu_);
    closedFlag_ = false;
  }
  modal_ = modal;
  ++generation_;
  // The bound fields put their values into the model before the widgets are made from it:
  // a control made with a text raises no change.
  for (auto& [id, hook] : hooks_) hook->WindowOpened();
  if (!TheBackend().Open(*this)) return false;
  open_ = true;
  SetupWindow();
  if (!open_) return true;  // closed during its own set-up
  if (tpl_.style & wstyle::Topmost) topmost = true;
  // A modal window takes the input from its parent, as long as it is open.
  if (modal && parent_ && parent_->open_) {
    ++parent_->blocked;
    blocksParent_ = true;
    parent_->WindowChanged();
  }
  TheBackend().Show(*this);
  if (tpl_.style & wstyle::Foreground) SetForeground();
  OpenWindows().push_back(this);
  {
    std::lock_guard<std::mutex> lock(waitMu_);
    openFlag_ = true;
  }
  waitCv_.notify_all();
  if (modal) AwaitAnswer();
  return true;
}

// A modal window of a process whose windows no test drives: its scripted answer, or Cancel when
// nobody can answer (headless), once what it posted to itself has run.
void Dialog::AwaitAnswer() {
  if (headless::Driven()) return;
  std::optional<int> answer = TakeScriptedAnswer();
  if (!answer && TheBackend().Kind() != BackendKind::Headless) return;  // the user answers
  auto alive = alive_;
  uint64_t gen = generation_;
  TheBackend().Post([alive, gen, answer] {
    if (Dialog* d = *alive; d && d->open_ && d->generation_ == gen) d->ApplyAnswer(answer);
  });
}

void Dialog::ApplyAnswer(std::optional<int> answer) {
  if (blocked) {
    // A modal window it opened answers first; a look again shortly costs nothing.
    auto alive = alive_;
    uint64_t gen = generation_;
    auto timer = std::make_shared<uint64_t>(0);
    *timer = TheBackend().AddTimer(10, [alive, gen, answer, timer] {
      TheBackend().RemoveTimer(*timer);
      if (Dialog* d = *alive; d && d->open_ && d->generation_ == gen) d->ApplyAnswer(answer);
    });
    return;
  }
  if (!answer) {
    LogUi("window\t" + tpl_.caption + "\tclosed: no display");
    EndWindow(IDCANCEL);
    return;
  }
  LogUi("window\t" + tpl_.caption + "\tanswered " + std::to_string(*answer));
  Answer(*answer);
  if (open_) AwaitAnswer();  // its program kept it open: the next answer
}

void Dialog::Answer(int code) {
  Ui([&] {
    ControlState* c = Find(code);
    Kind k = c ? c->def.kind : Kind::Static;
    if (k == Kind::Button || k == Kind::CheckBox || k == Kind::Radio)
      Click(code);
    else if (Lookup(Notify::Command, code) || code == IDOK || code == IDCANCEL)
      Dispatch(Notify::Command, code);
    else if (open_)
      CloseWindow(code);
  });
}

int Dialog::Execute() {
  if (OnUiThread()) {
    if (!Open(true)) return -1;
    TheBackend().RunUntil([this] { return !open_; });
    return closeCode_;
  }
  bool ok = false;
  RunOnUi([&] { ok = Open(true); });
  if (!ok) return -1;
  {
    std::unique_lock<std::mutex> lock(waitMu_);
    waitCv_.wait(lock, [this] { return closedFlag_.load(); });
  }
  // Let the UI thread finish the event that closed us before the caller may delete us.
  RunOnUi([] {});
  return closeCode_;
}

bool Dialog::Create() {
  return Ui([this] { return Open(false); });
}

void Dialog::Destroy(int code) {
  Ui([this, code] { EndWindow(code); });
}

void Dialog::CloseWindow(int code) { EndWindow(code); }

void Dialog::EndWindow(int code) {
  if (!open_) return;
  CleanupWindow();
  for (auto& [id, t] : timers_) TheBackend().RemoveTimer(t);
  timers_.clear();
  TheBackend().Close(*this);
  if (blocksParent_) {
    blocksParent_ = false;
    --parent_->blocked;
    parent_->WindowChanged();
  }
  open_ = false;
  std::erase(OpenWindows(), this);
  focused = kNoId;
  closeCode_ = code;
  {
    std::lock_guard<std::mutex> lock(waitMu_);
    openFlag_ = false;
    closedFlag_ = true;
  }
  waitCv_.notify_all();
}

CtlColors Dialog::CtlColor(int id, CtlType) {
  if (ControlHook* h = HookOf(id)) return h->Colors();
  return CtlColors{};
}

Brush Dialog::EraseBackground() { return hasBkgnd ? Brush::Solid(bkgnd) : Brush{}; }

// A later entry for the same notification and id replaces the earlier one, so a derived
// dialog's entries win over its base's.
void Dialog::OnNotify(Notify code, int id, Handler h) {
  Ui([&] {
    std::erase_if(table_, [&](const Entry& e) { return e.code == code && e.id == id; });
    table_.push_back(Entry{code, id, std::move(h)});
  });
}

const Dialog::Handler* Dialog::Lookup(Notify code, int id) const {
  const Handler* any = nullptr;
  for (const Entry& e : table_) {
    if (e.id != id) continue;
    if (e.code == code) return &e.fn;
    if (e.code == Notify::Any) any = &e.fn;
  }
  return any;
}

void Dialog::Dispatch(Notify code, int id) {
  Ui([&] {
    if (!open_) return;
    if (ControlHook* h = HookOf(id); h && h->Filter(code)) return;
    if (const Handler* h = Lookup(code, id)) {
      Handler fn = *h;  // the handler may change the table
      fn();
      return;
    }
    if (code == Notify::Command && (id == IDOK || id == IDCANCEL)) CloseWindow(id);
  });
}

void Dialog::PostCommand(int id) {
  Ui([&] {
    auto alive = alive_;
    uint64_t gen = generation_;
    TheBackend().Post([alive, gen, id] {
      Dialog* d = *alive;
      if (d && d->open_ && d->generation_ == gen) d->Dispatch(Notify::Command, id);
    });
  });
}

bool Dialog::SetTimer(int timerId, uint32_t periodMs) {
  return Ui([&] {
    if (!open_) return false;
    if (auto it = timers_.find(timerId); it != timers_.end()) TheBackend().RemoveTimer(it->second);
    auto alive = alive_;
    timers_[timerId] = TheBackend().AddTimer(std::max<uint32_t>(periodMs, 1), [alive, timerId] {
      Dialog* d = *alive;
      if (d && d->open_ && d->timerHandler_) {
        auto fn = d->timerHandler_;
        fn(timerId);
      }
    });
    return true;
  });
}

void Dialog::KillTimer(int timerId) {
  Ui([&] {
    auto it = timers_.find(timerId);
    if (it == timers_.end()) return;
    TheBackend().RemoveTimer(it->second);
    timers_.erase(it);
  });
}

int Dialog::IndexOf(int id) const {
  if (id == kNoId) return -1;
  for (size_t i = 0; i < controls_.size(); ++i)
    if (controls_[i].def.id == id) return static_cast<int>(i);
  return -1;
}

ControlState* Dialog::Find(int id) {
  int i = IndexOf(id);
  return i < 0 ? nullptr : &controls_[i];
}

ControlHook* Dialog::HookOf(int id) {
  auto it = hooks_.find(id);
  return it == hooks_.end() ? nullptr : it->second;
}

void Dialog::Changed(int index) {
  if (open_) TheBackend().Refresh(*this, index);
}

void Dialog::WindowChanged() { Changed(-1); }

bool Dialog::HasItem(int id) {
  return Ui([&] { return Find(id) != nullptr; });
}

void Dialog::SetItemText(int id, std::string_view text) {
  Ui([&] {
    ControlState* c = Find(id);
    if (!c) return;
    c->text = std::string(text);
    Changed(IndexOf(id));
    if (IsEdit(*c)) Dispatch(Notify::Change, id);
  });
}

std::string Dialog::GetItemText(int id) {
  return Ui([&] {
    ControlState* c = Find(id);
    return c ? c->text : std::string();
  });
}

void Dialog::SetItemInt(int id, long value) { SetItemText(id, std::to_string(value)); }

// The whole text, spaces around it aside, must be a signed decimal number.
long Dialog::GetItemInt(int id, bool* ok) {
  std::string t = GetItemText(id);
  size_t b = t.find_first_not_of(" \t");
  size_t e = t.find_last_not_of(" \t");
  bool good = false;
  long v = 0;
  if (b != std::string::npos) {
    std::string s = t.substr(b, e - b + 1);
    char* end = nullptr;
    errno = 0;
    v = std::strtol(s.c_str(), &end, 10);
    good = end && *end == '\0' && errno == 0 && std::isdigit(static_cast<unsigned char>(s.back()));
  }
  if (ok) *ok = good;
  return good ? v : 0;
}

void Dialog::CheckItem(int id, bool checked) {
  Ui([&] {
    if (ControlState* c = Find(id)) {
      c->checked = checked;
      Changed(IndexOf(id));
    }
  });
}

bool Dialog::IsItemChecked(int id) {
  return Ui([&] {
    ControlState* c = Find(id);
    return c && c->checked;
  });
}

void Dialog::CheckRadio(int first, int last, int id) {
  Ui([&] {
    for (size_t i = 0; i < controls_.size(); ++i) {
      ControlState& c = controls_[i];
      if (c.def.id < first || c.def.id > last) continue;
      c.checked = c.def.id == id;
      Changed(static_cast<int>(i));
    }
  });
}

void Dialog::EnableItem(int id, bool enabled) {
  Ui([&] {
    if (ControlState* c = Find(id)) {
      c->enabled = enabled;
      Changed(IndexOf(id));
    }
  });
}

bool Dialog::IsItemEnabled(int id) {
  return Ui([&] {
    ControlState* c = Find(id);
    return c && c->enabled;
  });
}

void Dialog::ShowItem(int id, bool visible) {
  Ui([&] {
    if (ControlState* c = Find(id)) {
      c->visible = visible;
      Changed(IndexOf(id));
    }
  });
}

bool Dialog::IsItemVisible(int id) {
  return Ui([&] {
    ControlState* c = Find(id);
    return c && c->visible;
  });
}

void Dialog::SetItemFont(int id, const Font& f) {
  Ui([&] {
    if (ControlState* c = Find(id)) {
      c->font = f;
      Changed(IndexOf(id));
    }
  });
}

int Dialog::ListAdd(int id, std::string_view text) {
  return Ui([&] {
    ControlState* c = Find(id);
    if (!c) return -1;
    c->items.emplace_back(text);
    Changed(IndexOf(id));
    return static_cast<int>(c->items.size()) - 1;
  });
}

void Dialog::ListClear(int id) {
  Ui([&] {
    if (ControlState* c = Find(id)) {
      c->items.clear();
      c->sel = -1;
      Changed(IndexOf(id));
    }
  });
}

int Dialog::ListCount(int id) {
  return Ui([&] {
    ControlState* c = Find(id);
    return c ? static_cast<int>(c->items.size()) : 0;
  });
}

std::string Dialog::ListItem(int id, int index) {
  return Ui([&] {
    ControlState* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return std::string();
    return c->items[index];
  });
}

void Dialog::ListSetSel(int id, int index) {
  Ui([&] {
    ControlState* c = Find(id);
    if (!c) return;
    c->sel = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
    Changed(IndexOf(id));
  });
}

int Dialog::ListGetSel(int id) {
  return Ui([&] {
    ControlState* c = Find(id);
    return c ? c->sel : -1;
  });
}

void Dialog::TrackSetRange(int id, int min, int max) {
  Ui([&] {
    ControlState* c = Find(id);
    if (!c) return;
    c->rangeMin = min;
    c->rangeMax = std::max(min, max);
    c->pos = std::clamp(c->pos, c->rangeMin, c->rangeMax);
    Changed(IndexOf(id));
  });
}

void Dialog::TrackSetPos(int id, int pos) {
  Ui([&] {
    ControlState* c = Find(id);
    if (!c) return;
    c->pos = std::clamp(pos, c->rangeMin, c->rangeMax);
    Changed(IndexOf(id));
  });
}

int Dialog::TrackGetPos(int id) {
  return Ui([&] {
    ControlState* c = Find(id);
    return c ? c->pos : 0;
  });
}

void Dialog::ProgressSetRange(int id, int min, int max) { TrackSetRange(id, min, max); }
void Dialog::ProgressSetPos(int id, int pos) { TrackSetPos(id, pos); }
int Dialog::ProgressGetPos(int id) { return TrackGetPos(id); }

void Dialog::SetFocusInternal(int id) {
  if (focused == id) return;
  int old = focused;
  focused = id;
  if (old != kNoId) Dispatch(Notify::KillFocus, old);
  if (id != kNoId) Dispatch(Notify::SetFocus, id);
}

void Dialog::FocusItem(int id) {
  Ui([&] {
    if (!Find(id)) return;
    SetFocusInternal(id);
    WindowChanged();
  });
}

void Dialog::FocusChanged(int id) {
  Ui([&] { SetFocusInternal(Find(id) ? id : kNoId); });
}

int Dialog::FocusedItem() {
  return Ui([&] { return focused; });
}

bool Dialog::IsOpen() {
  return Ui([&] { return open_; });
}

bool Dialog::WaitOpen(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(waitMu_);
  return waitCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return openFlag_.load(); });
}

void Dialog::SetCaption(std::string_view text) {
  Ui([&] {
    tpl_.caption = std::string(text);
    WindowChanged();
  });
}

std::string Dialog::Caption() {
  return Ui([&] { return tpl_.caption; });
}

void Dialog::SetBkgndColor(Rgb c) {
  Ui([&] {
    bkgnd = c;
    hasBkgnd = true;
    WindowChanged();
  });
}

void Dialog::MoveTo(int x, int y) {
  Ui([&] {
    geo.x = x;
    geo.y = y;
    WindowChanged();
  });
}

void Dialog::Position(int* x, int* y) {
  Ui([&] {
    *x = geo.x;
    *y = geo.y;
  });
}

void Dialog::ClientSize(int* w, int* h) {
  Ui([&] {
    *w = geo.w;
    *h = geo.h;
  });
}

void Dialog::CenterOnScreen() {
  Ui([&] {
    int sw = 0, sh = 0;
    TheBackend().Screen(&sw, &sh);
    geo.x = (sw - geo.w) / 2;
    geo.y = (sh - geo.h) / 2;
    WindowChanged();
  });
}

void Dialog::SetTopmost(bool on) {
  Ui([&] {
    topmost = on;
    WindowChanged();
  });
}

bool Dialog::IsTopmost() {
  return Ui([&] { return topmost; });
}

void Dialog::SetForeground() {
  Ui([&] {
    ++raises;
    WindowChanged();
  });
}

void Dialog::FlashCaption() {
  Ui([&] {
    ++flashes;
    WindowChanged();
  });
}

int Dialog::FlashCount() {
  return Ui([&] { return flashes; });
}

// --- user input ---

void Dialog::Click(int id) {
  Ui([&] {
    ControlState* c = Find(id);
    if (!open_ || blocked || !c || !c->enabled || !c->visible) return;
    int index = IndexOf(id);
    switch (c->def.kind) {
      case Kind::CheckBox:
        c->checked = !c->checked;
        Changed(index);
        break;
      case Kind::Radio: {
        // The group runs from the nearest Group-style radio at or before it to the next one.
        int first = index;
        while (first > 0 && !(controls_[first].def.style & style::Group) &&
               controls_[first - 1].def.kind == Kind::Radio)
          --first;
        for (int i = first; i < static_cast<int>(controls_.size()); ++i) {
          ControlState& r = controls_[i];
          if (r.def.kind != Kind::Radio || (i > first && (r.def.style & style::Group))) break;
          r.checked = i == index;
          Changed(i);
        }
        break;
      }
      case Kind::Button:
      case Kind::Icon:
      case Kind::Static:
        break;
      default:
        ClickInto(id);
        if (ControlHook* h = HookOf(id)) h->Pressed();
        return;
    }
    Dispatch(Notify::Command, id);
  });
}

void Dialog::Type(int id, std::string_view text, bool replace) {
  Ui([&] {
    ControlState* c = Find(id);
    if (!open_ || blocked || !c || !IsEdit(*c) || !c->enabled || (c->def.style & style::ReadOnly)) return;
    SetFocusInternal(id);
    if (replace && !c->text.empty()) TextEdited(id, "");
    for (char ch : text) {
      c = Find(id);
      if ((c->def.style & style::Number) && !std::isdigit(static_cast<unsigned char>(ch))) continue;
      TextEdited(id, c->text + ch);
    }
  });
}

void Dialog::TextEdited(int id, std::string text) {
  Ui([&] {
    ControlState* c = Find(id);
    if (!c) return;
    c->text = std::move(text);
    Changed(IndexOf(id));
    Dispatch(Notify::Change, id);
  });
}

void Dialog::PressEnter(int id) {
  Ui([&] {
    if (!open_ || blocked) return;
    if (ControlHook* h = HookOf(id)) {
      h->Enter();
      return;
    }
    int def = IDOK;
    for (const ControlState& c : controls_)
      if (c.def.kind == Kind::Button && (c.def.style & style::DefPush)) def = c.def.id;
    Dispatch(Notify::Command, def);
  });
}

void Dialog::PressClose() {
  Ui([&] {
    if (!blocked) Dispatch(Notify::Command, IDCANCEL);
  });
}

void Dialog::SelectItem(int id, int index) {
  Ui([&] {
    ControlState* c = Find(id);
    if (!open_ || blocked || !c || !c->enabled) return;
    ListSetSel(id, index);
    Dispatch(Notify::SelChange, id);
  });
}

void Dialog::MoveTrackbar(int id, int pos) {
  Ui([&] {
    ControlState* c = Find(id);
    if (!open_ || blocked || !c || !c->enabled) return;
    TrackSetPos(id, pos);
    Dispatch(Notify::Scroll, id);
  });
}

void Dialog::ClickInto(int id) {
  Ui([&] {
    if (open_ && Find(id)) SetFocusInternal(id);
  });
}

CtlType Dialog::TypeOf(Kind k) {
  switch (k) {
    case Kind::Edit:
      return CtlType::Edit;
    case Kind::ListBox:
    case Kind::DropList:
      return CtlType::ListBox;
    case Kind::Button:
      return CtlType::Button;
    default:
      return CtlType::Static;
  }
}

Dialog* FindOpenWindow(std::string_view caption) {
  Dialog* found = nullptr;
  RunOnUi([&] {
    auto& list = OpenWindows();
    for (auto it = list.rbegin(); it != list.rend() && !found; ++it)
      if ((*it)->Caption() == caption) found = *it;
  });
  return found;
}

Dialog* WaitForOpenWindow(std::string_view caption, uint32_t timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (Dialog* d = FindOpenWindow(caption)) return d;
    if (std::chrono::steady_clock::now() >= end) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void ScreenSize(int* w, int* h) {
  RunOnUi([&] { TheBackend().Screen(w, h); });
}

bool IsWindowVisible(Dialog* d) {
  if (!d) return false;
  bool v = false;
  RunOnUi([&] { v = d->IsOpen() && TheBackend().Visible(*d); });
  return v;
}

}  // namespace ui
