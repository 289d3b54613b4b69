// Dialogs: a window made from a template, with a response table from (notification, control id)
// to handlers, timers, commands posted to itself and access to its controls by id.
//
// Threads: every window of a process lives on the one UI thread of the layer. Any thread may
// call any member; a call from another thread runs on the UI thread and returns when it is done.
// Handlers, SetupWindow, CloseWindow and timers run on the UI thread. Execute blocks its caller
// until the window is closed (nested on the UI thread when called from a handler).
//
// Texts are cp1252, converted for display by the backend.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace ui {

// What a backend and the model keep of one control.
struct ControlState {
  Control def;
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  std::vector<std::string> items;
  int sel = -1;
  int rangeMin = 0, rangeMax = 100, pos = 0;
  std::optional<Font> font;
  int justify = 0;  // numeric fields: 0 left, 1 centre, 2 right (FLTK inputs show all left)
};

// An object bound to one control of a dialog (the numeric fields): it sees the control's
// notifications before the response table and may swallow them, and colours the control.
class ControlHook {
 public:
  virtual ~ControlHook() = default;
  // true: the notification stops here.
  virtual bool Filter(Notify code) = 0;
  virtual CtlColors Colors() const = 0;
  // The window was made: the hook shows its value.
  virtual void WindowOpened() = 0;
  // A click of the user in the control (the numeric fields open their keypad).
  virtual void Pressed() {}
  // Enter in the control: the field takes its text in.
  virtual void Enter() {}
};

class Dialog {
 public:
  using Handler = std::function<void()>;

  // From a template, or from template resId of module (null: the application module).
  Dialog(Dialog* parent, const DialogTemplate& tpl);
  Dialog(Dialog* parent, int resId, const ResourceModule* module = nullptr);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Modal: shows the window and returns its close code when it closes; -1 when the template
  // is missing or the window cannot be made.
  int Execute();
  // Modeless: makes and shows the window; false when it cannot be made.
  bool Create();
  // Closes a modeless (or modal) window without CloseWindow's checks.
  void Destroy(int code = IDCANCEL);

  // --- what derived dialogs override ---
  // After the window and its controls exist, before it shows. Call the base first.
  virtual void SetupWindow() {}
  // Before the window goes away (timers are stopped after it).
  virtual void CleanupWindow() {}
  // Default of IDOK and IDCANCEL, and of the close box: ends the window with code.
  virtual void CloseWindow(int code);
  // Control-colour request: the bound numeric field's own colours, else the default look.
  virtual CtlColors CtlColor(int id, CtlType type);
  // What fills the client area: the colour of SetBkgndColor, else the default face.
  virtual Brush EraseBackground();

  // --- response table ---
  void OnCommand(int id, Handler h) { OnNotify(Notify::Command, id, std::move(h)); }
  // code Notify::Any: every notification of the control that has no entry of its own. An entry
  // for a notification and id already in the table is replaced.
  void OnNotify(Notify code, int id, Handler h);
  void OnTimer(std::function<void(int timerId)> h) { timerHandler_ = std::move(h); }

  // Runs the response table for a notification of control id, as a control does.
  void Dispatch(Notify code, int id);
  // Posts command id to the window's queue: it runs after everything already waiting, and
  // once the window shows when posted from SetupWindow.
  void PostCommand(int id);
  bool SetTimer(int timerId, uint32_t periodMs);
  void KillTimer(int timerId);

  // --- controls by id (all false/empty/0 for an unknown id) ---
  bool HasItem(int id);
  // An edit's text change raises Change, as any text change of an edit does.
  void SetItemText(int id, std::string_view text);
  std::string GetItemText(int id);
  void SetItemInt(int id, long value);
  // The signed number at the start of the text; *ok false (and 0) when there is none.
  long GetItemInt(int id, bool* ok = nullptr);
  void CheckItem(int id, bool checked);
  bool IsItemChecked(int id);
  // Selects id among first..last (radio buttons).
  void CheckRadio(int first, int last, int id);
  void EnableItem(int id, bool enabled);
  bool IsItemEnabled(int id);
  void ShowItem(int id, bool visible);
  bool IsItemVisible(int id);
  void SetItemFont(int id, const Font& f);
  // List boxes and drop-down lists.
  int ListAdd(int id, std::string_view text);
  void ListClear(int id);
  int ListCount(int id);
  std::string ListItem(int id, int index);
  void ListSetSel(int id, int index);
  int ListGetSel(int id);
  // Trackbars.
  void TrackSetRange(int id, int min, int max);
  void TrackSetPos(int id, int pos);
  int TrackGetPos(int id);
  // Progress bars.
  void ProgressSetRange(int id, int min, int max);
  void ProgressSetPos(int id, int pos);
  int ProgressGetPos(int id);
  // Keyboard focus.
  void FocusItem(int id);
  // Id of the control with the keyboard focus, kNoId when none.
  int FocusedItem();

  // --- the window ---
  bool IsOpen();
  // Waits (not on the UI thread) until the window shows; false after timeoutMs.
  bool WaitOpen(uint32_t timeoutMs);
  void SetCaption(std::string_view text);
  std::string Caption();
  void SetBkgndColor(Rgb c);
  // Screen position and client size in pixels.
  void MoveTo(int x, int y);
  void Position(int* x, int* y);
  void ClientSize(int* w, int* h);
  void CenterOnScreen();
  void SetTopmost(bool on);
  bool IsTopmost();
  void SetForeground();
  void FlashCaption();
  int FlashCount();
  int CloseCode() const { return closeCode_; }
  Dialog* Parent() const { return parent_; }

  // --- what a user does (backends call these for real input; tests call them directly) ---
  // All of them do nothing while a modal child window is open.
  // Clicks a button, check box or radio button (nothing when it is disabled).
  void Click(int id);
  // Types text into an edit one character at a time (each raises Change); replace first
  // empties it (one Change).
  void Type(int id, std::string_view text, bool replace = true);
  // Enter in an edit: the numeric fields take the text in; otherwise the default button.
  void PressEnter(int id);
  void PressEscape() { PressClose(); }
  // The close box.
  void PressClose();
  void SelectItem(int id, int index);
  void MoveTrackbar(int id, int pos);
  // Moves the keyboard focus (KillFocus to the old control, SetFocus to the new).
  void ClickInto(int id);
  // Answers the window as a scripted answer does: clicks the button, check box or radio button
  // of that id when there is one, else runs that command when the table has it (IDOK and
  // IDCANCEL always), else closes the window with code through CloseWindow.
  void Answer(int code);

  // --- for backends and bound controls (UI thread) ---
  const DialogTemplate& Template() const { return tpl_; }
  std::vector<ControlState>& Controls() { return controls_; }
  ControlState* Find(int id);
  int IndexOf(int id) const;
  void Attach(int id, ControlHook* hook) { hooks_[id] = hook; }
  void Detach(int id) { hooks_.erase(id); }
  ControlHook* HookOf(int id);
  // The user typed or edited a text (the backend's widget changed).
  void TextEdited(int id, std::string text);
  // The keyboard focus moved to control id (kNoId: to none of them).
  void FocusChanged(int id);
  void* native = nullptr;  // the backend's window data
  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;  // screen position, client size (pixels)
    int cx = 6, cy = 13;             // base units of the font
  } geo;
  Rgb bkgnd = kFaceGrey;
  bool hasBkgnd = false;
  bool topmost = false;
  int flashes = 0;
  int raises = 0;
  int blocked = 0;  // modal children open: the user's input is refused
  int focused = kNoId;
  static CtlType TypeOf(Kind k);

 private:
  struct Entry {
    Notify code;
    int id;
    Handler fn;
  };
  const Handler* Lookup(Notify code, int id) const;
  bool Open(bool modal);
  void AwaitAnswer();
  void ApplyAnswer(std::optional<int> answer);
  void EndWindow(int code);
  void Changed(int index);
  void WindowChanged();
  template <class F>
  auto Ui(F&& f) -> decltype(f());
  void SetFocusInternal(int id);

  Dialog* parent_;
  DialogTemplate tpl_;
  bool valid_ = true;
  std::vector<ControlState> controls_;
  std::vector<Entry> table_;
  std::map<int, ControlHook*> hooks_;
  std::function<void(int)> timerHandler_;
  std::map<int, uint64_t> timers_;
  bool open_ = false;
  bool modal_ = false;
  bool blocksParent_ = false;  // this window took its parent's input when it opened
  int closeCode_ = 0;
  uint64_t generation_ = 0;  // counts windows made, so stale posted commands are dropped
  std::mutex waitMu_;
  std::condition_variable waitCv_;
  std::atomic<bool> openFlag_{false};
  std::atomic<bool> closedFlag_{false};
  // Cleared when the object goes: tasks and timers posted for it check it first.
  std::shared_ptr<Dialog*> alive_;
};

// The open window with this caption, the most recently opened first; null when none. For tests
// that drive a window a program made itself (a driver's configuration dialog): the pointer is
// good while that window stays open.
Dialog* FindOpenWindow(std::string_view caption);
// The same, waiting up to timeoutMs for it to open (not on the UI thread).
Dialog* WaitForOpenWindow(std::string_view caption, uint32_t timeoutMs);

// Screen size in pixels.
void ScreenSize(int* w, int* h);
// Visible on screen (false for null).
bool IsWindowVisible(Dialog* d);

}  // namespace ui
