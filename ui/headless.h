// The headless backend as tests and display-less runs see it.
//
// Backend choice (ui::ActiveBackend()): QR_UI=headless or QR_UI=fltk forces one; otherwise FLTK
// when $DISPLAY names a display that accepts a connection, else headless.
//
// Headless windows have a full model (texts, checks, lists, trackbars, timers, posted commands)
// that tests drive through the Dialog's user-input calls (Click, Type, ...). A process that no
// test drives still runs: a modal window then closes by itself with IDCANCEL once its set-up and
// the commands it posted to itself are done (so nothing waits for a user who is not there), and
// every box answers its default button. Windows and boxes are written to stderr, and appended
// to the file $QR_UI_LOG when set (one line each: "window\t<caption>" or
// "box\t<caption>\t<text>\t<answer>", texts cp1252 with CR/LF as \r \n).
// $QR_UI_ANSWERS ("yes,no,ok" or ids "6,7,1") scripts the answers of the first boxes.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class BackendKind { Headless, Fltk };
BackendKind ActiveBackend();

namespace headless {

struct BoxRecord {
  std::string text;
  std::string caption;
  unsigned style = 0;
  int answer = 0;
};

// Tests drive this process's windows: modal windows stay open until closed.
void SetDriven(bool driven);
bool Driven();

// The next boxes answer these ids in order, then the default button again.
void ScriptAnswers(std::vector<int> answers);
// Called for each box instead of the script when set (return the answer).
void SetBoxHandler(std::function<int(const BoxRecord&)> handler);
// Every box shown since the last call, taken out of the record.
std::vector<BoxRecord> TakeBoxes();

}  // namespace headless
}  // namespace ui
