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
// "box\t<caption>\t<text>\t<answer>", texts cp1252 with CR/LF as \r \n; a window closed
// without answer adds "window\t<caption>\tclosed: no display", a scripted one
// "window\t<caption>\tanswered <id>").
//
// Scripted answers, on both backends: $QR_UI_ANSWERS ("ok,cancel,yes,no,6,101", without case)
// answers the modal windows and the boxes in the order they appear, one answer each. A box
// returns its answer. A window takes its answer when it shows and applies it once its set-up and
// the commands it posted to itself are done (after a modal window it opened has closed): it
// clicks the button, check box or radio button of that id when it has one (a disabled or hidden
// one does nothing), else runs that command (IDOK and IDCANCEL close it by default), else closes
// with that id. A window still open after its answer (a check box clicked, or its program
// refused to close) takes the next one: "107,ok" ticks 107, then confirms. When the
// script is used up, the rules above apply again (on FLTK, the user answers). In a process whose
// windows a test drives (SetDriven), only the boxes take answers. A word that is not an answer
// ends the script there, with a line on stderr.
#pragma once
#include <functional>
#include <string>
#include <string_view>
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

// The script replaced by these ids (also in place of $QR_UI_ANSWERS when it was not read yet).
void ScriptAnswers(std::vector<int> answers);
// The ids of a script text as $QR_UI_ANSWERS holds it; *error (when given) says which word
// ended it early, empty when every word was an answer.
std::vector<int> ParseAnswers(std::string_view text, std::string* error = nullptr);
// Called for each box instead of the script when set (return the answer).
void SetBoxHandler(std::function<int(const BoxRecord&)> handler);
// Every box shown since the last call, taken out of the record.
std::vector<BoxRecord> TakeBoxes();

}  // namespace headless
}  // namespace ui
