// The configuration dialog "Gpibdrv - configuration": template 100 in French, 110 in English,
// chosen by the user's language; OK hands the settings typed to the driver, which applies them
// to the board and writes them to the configuration file.
#pragma once
#include <functional>

#include "drivers/gpibdrv/gpib_config.h"
#include "ui/dialog.h"

namespace gpibdrv {

constexpr int kFrenchTemplate = 100;
constexpr int kEnglishTemplate = 110;
constexpr int kAddressEdit = 101;
constexpr int kTimeoutList = 102;
constexpr int kEoiRadio = 103;
constexpr int kEosRadio = 104;
constexpr int kEos2Edit = 105;
constexpr int kEos1Edit = 106;

ui::DialogTemplate ConfTemplate(bool french);
// 100 when the user's language is French, else 110.
int ConfTemplateId();

class TConf : public ui::Dialog {
 public:
  using Accept = std::function<void(const GpibConfig&)>;
  // Shows current; OK calls accept with the settings of the controls.
  TConf(const GpibConfig& current, Accept accept, int resId = ConfTemplateId());

  void SetupWindow() override;
  void CloseWindow(int code) override;

 private:
  GpibConfig cfg_;
  Accept accept_;
};

}  // namespace gpibdrv
