#include "ui/message_box.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "ui/backend.h"
#include "ui/dialog.h"

namespace ui {
namespace {

std::mutex g_mu;
std::function<int(const headless::BoxRecord&)> g_handler;
std::vector<headless::BoxRecord> g_boxes;
std::atomic<bool> g_driven{false};

std::string Escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

int HeadlessAnswer(const headless::BoxRecord& rec, const BoxButtons& b) {
  std::unique_lock<std::mutex> lock(g_mu);
  if (g_handler) {
    auto h = g_handler;
    lock.unlock();
    return h(rec);
  }
  lock.unlock();
  return TakeScriptedAnswer().value_or(b.defaultId);
}

const char* IconName(unsigned style) {
  switch (style & mb::kIconMask) {
    case mb::IconStop:
      return "stop";
    case mb::IconQuestion:
      return "question";
    case mb::IconExclamation:
      return "exclamation";
    case mb::IconInformation:
      return "information";
    default:
      return nullptr;
  }
}

const char* ButtonText(int id) {
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "Abort";
    case IDRETRY:
      return "Retry";
    case IDIGNORE:
      return "Ignore";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
  }
  return "";
}

// The box as a template: icon, text, a row of buttons; sized from the text in dialog units.
DialogTemplate BoxTemplate(std::string_view text, const std::string& caption, unsigned style) {
  DialogTemplate t;
  t.caption = caption;
  t.font = Font{"MS Sans Serif", 8};
  t.style = wstyle::Visible | wstyle::ModalFrame | wstyle::Centered;
  if (style & mb::Topmost) t.style |= wstyle::Topmost;
  if (style & (mb::SetForeground | mb::ServiceNotification)) t.style |= wstyle::Foreground;
  std::string body;
  for (char c : text)
    if (c != '\r') body += c;
  int lines = 1, longest = 0, cur = 0;
  for (char c : body) {
    if (c == '\n') {
      ++lines;
      cur = 0;
    } else {
      longest = std::max(longest, ++cur);
    }
  }
  const char* icon = IconName(style);
  int textX = icon ? 40 : 10;
  int textW = std::max(60, longest * 7 / 2 + 8);  // running text is narrower than the alphabet
  int textH = std::max(icon ? 20 : 8, lines * 8 + 2);
  BoxButtons b = ButtonsOf(style);
  int rowW = b.count * 50 + (b.count - 1) * 6;
  t.w = std::max(textX + textW + 10, rowW + 20);
  t.h = 10 + textH + 10 + 14 + 8;
  if (icon) t.controls.push_back(Control{kNoId, Kind::Icon, icon, 10, 10, 21, 20, 0});
  t.controls.push_back(Control{0xFFFF, Kind::Static, body, textX, 10, textW, textH, 0});
  int x = (t.w - rowW) / 2;
  for (int i = 0; i < b.count; ++i, x += 56) {
    uint32_t st = b.ids[i] == b.defaultId ? style::DefPush : 0;
    t.controls.push_back(Control{b.ids[i], Kind::Button, ButtonText(b.ids[i]), x, t.h - 22, 50, 14, st});
  }
  return t;
}

class BoxDialog : public Dialog {
 public:
  BoxDialog(Dialog* owner, const DialogTemplate& t, BoxButtons b) : Dialog(owner, t), b_(b) {
    for (int i = 0; i < b_.count; ++i) {
      int id = b_.ids[i];
      OnCommand(id, [this, id] { CloseWindow(id); });
    }
    // Escape and the close box answer Cancel, or OK in a box with only OK; nothing otherwise.
    if (!Has(IDCANCEL))
      OnCommand(IDCANCEL, [this] {
        if (b_.count == 1) CloseWindow(b_.ids[0]);
      });
  }
  void SetupWindow() override { FocusItem(b_.defaultId); }

 private:
  bool Has(int id) const { return std::find(b_.ids, b_.ids + b_.count, id) != b_.ids + b_.count; }
  BoxButtons b_;
};

}  // namespace

BoxButtons ButtonsOf(unsigned style) {
  BoxButtons b;
  auto set = [&](std::initializer_list<int> ids) {
    for (int id : ids) b.ids[b.count++] = id;
  };
  switch (style & mb::kButtonsMask) {
    case mb::OkCancel:
      set({IDOK, IDCANCEL});
      break;
    case 0x2:
      set({IDABORT, IDRETRY, IDIGNORE});
      break;
    case mb::YesNoCancel:
      set({IDYES, IDNO, IDCANCEL});
      break;
    case mb::YesNo:
      set({IDYES, IDNO});
      break;
    case 0x5:
      set({IDRETRY, IDCANCEL});
      break;
    default:
      set({IDOK});
      break;
  }
  int def = static_cast<int>((style & mb::kDefMask) >> 8);
  b.defaultId = b.ids[std::min(def, b.count - 1)];
  return b;
}

int MessageBox(Dialog* owner, std::string_view text, std::string_view caption, unsigned style) {
  std::string cap = caption.empty() ? std::string("Error") : std::string(caption);
  headless::BoxRecord rec{std::string(text), cap, style, 0};
  BoxButtons b = ButtonsOf(style);
  if (ActiveBackend() == BackendKind::Headless) {
    rec.answer = HeadlessAnswer(rec, b);
  } else if (std::optional<int> scripted = TakeScriptedAnswer()) {
    rec.answer = *scripted;  // an unattended run: the box is not shown
  } else {
    BoxDialog box(owner, BoxTemplate(text, cap, style), b);
    rec.answer = box.Execute();
  }
  LogUi("box\t" + Escaped(cap) + "\t" + Escaped(text) + "\t" + std::to_string(rec.answer));
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_boxes.size() >= 256) g_boxes.erase(g_boxes.begin());  // a record for tests, not a log
  g_boxes.push_back(rec);
  return rec.answer;
}

namespace headless {

void SetDriven(bool driven) { g_driven = driven; }
bool Driven() { return g_driven; }

void SetBoxHandler(std::function<int(const BoxRecord&)> handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_handler = std::move(handler);
}

std::vector<BoxRecord> TakeBoxes() {
  std::lock_guard<std::mutex> lock(g_mu);
  return std::exchange(g_boxes, {});
}

}  // namespace headless
}  // namespace ui
