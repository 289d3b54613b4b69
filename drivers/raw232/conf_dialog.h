// TConf, the line's configuration dialog (message 1028): the line address, the framing rule and
// its parameters. OK closes the current line, opens the new one under the line lock, tells the
// user whether it opened and writes the configuration file (also when it did not open: the line
// thread keeps trying). Template 100 is French, 110 English, chosen by GetLang() being exactly
// "FR".
#pragma once
#include <string>

#include "drivers/raw232/line.h"
#include "ui/dialog.h"

namespace raw232 {

constexpr int kFrenchDialog = 100;
constexpr int kEnglishDialog = 110;

// Control ids.
constexpr int kModeEdit = 101;
constexpr int kRadioTcpRaw = 102;
constexpr int kRadioCrLf = 103;
constexpr int kRadioTimed = 104;
constexpr int kTtEdit = 106;
constexpr int kNcEdit = 108;
constexpr int kEotCrLf = 150;
constexpr int kEotCr = 151;
constexpr int kEotLf = 152;

ui::DialogTemplate ConfDialogTemplate(bool french);
// kFrenchDialog for "FR", kEnglishDialog for anything else ("fr" too).
int ConfDialogId(const char* lang);

class TConf : public ui::Dialog {
 public:
  // configFile: the instance's configuration file; resId kFrenchDialog or kEnglishDialog.
  TConf(Line& line, std::string configFile, int resId);

  void SetupWindow() override;
  void CloseWindow(int code) override;

 private:
  void EnableFields();
  void Apply();

  Line& line_;
  std::string configFile_;
};

}  // namespace raw232
