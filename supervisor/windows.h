// The supervisor's only windows: the progress window shown while a program starts (Tdd) and the
// message window of an equipment (TMes), from templates 10 and 1 of the program's module.
#pragma once
#include <string>

#include "supervisor/supervisor.h"
#include "ui/dialog.h"

namespace supervisor {

constexpr int kMessageTemplate = 1;
constexpr int kProgressTemplate = 10;
constexpr int kIdMessageText = 101;
constexpr int kIdBroadcast = 102;
constexpr int kIdLoading = 200;
constexpr size_t kMaxMessage = 199;

// Puts both templates into the program's module (once).
void RegisterTemplates();

class Tdd : public ui::Dialog {
 public:
  Tdd();
  void SetupWindow() override;
  void CleanupWindow() override;

 private:
  bool shown_ = true;
};

class TMes : public ui::Dialog {
 public:
  explicit TMes(const std::string& computer);
  void SetupWindow() override;
  // What OK read; empty before.
  const MessageInput& Input() const { return input_; }

 private:
  void Ok();
  std::string computer_;
  MessageInput input_;
};

// Runs the message window modally: true with *out on OK.
bool AskMessage(const std::string& computer, MessageInput* out);
// The error box of a refused program selection.
void ShowErrorBox(const std::string& text, const std::string& caption);

}  // namespace supervisor
