// The backends' side of the layer (not for programs). One backend per process, chosen at the
// first UI call; it owns the UI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "ui/dialog.h"
#include "ui/headless.h"

namespace ui {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual BackendKind Kind() const = 0;
  // On the UI thread, once, before anything else runs there.
  virtual void Prepare() {}
  // Any thread: queue a task for the UI thread.
  virtual void Post(std::function<void()> task) = 0;
  // UI thread: runs tasks, timers and input until done() is true.
  virtual void RunUntil(const std::function<bool()>& done) = 0;
  // UI thread: a repeating timer; its id for RemoveTimer.
  virtual uint64_t AddTimer(uint32_t periodMs, std::function<void()> tick) = 0;
  virtual void RemoveTimer(uint64_t timer) = 0;
  // UI thread: make the window of d from its model (sets d.geo), show it, take it away.
  virtual bool Open(Dialog& d) = 0;
  virtual void Show(Dialog& d) = 0;
  virtual void Close(Dialog& d) = 0;
  // UI thread: control index of d (or -1: the window itself) changed in the model.
  virtual void Refresh(Dialog& d, int index) = 0;
  virtual void Screen(int* w, int* h) = 0;
  virtual bool Visible(Dialog& d) = 0;
};

Backend& TheBackend();
bool OnUiThread();
// Runs f on the UI thread and returns when it has run.
void RunOnUi(const std::function<void()>& f);

// Base units (pixels per 4 horizontal, 8 vertical dialog units) of the headless backend.
void HeadlessBaseUnits(const Font& f, int* cx, int* cy);
// Makes a dialog's pixel geometry from its template and base units (centring, position).
void PlaceWindow(Dialog& d, int screenW, int screenH);

std::unique_ptr<Backend> MakeHeadlessBackend();
std::unique_ptr<Backend> MakeFltkBackend();  // null when no display can be opened
// The next scripted answer of a window or box, taken out of the script (see headless.h);
// nullopt when none is left. Any thread.
std::optional<int> TakeScriptedAnswer();
// Writes a line (cp1252) to stderr in UTF-8 and to $QR_UI_LOG as it is.
void LogUi(std::string_view line);

}  // namespace ui
