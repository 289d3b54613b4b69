// The information window of the drivers ("Pilot Informations"): the version strings of the
// program's own file over a tiled background, shown modally when the variable manager asks a
// driver for its window.
#pragma once
#include <string>

#include "ui/dialogh.h"

namespace drivercore {

constexpr int kVersionDialogId = 19998;

// Template 19998 as the window shows it.
ui::DialogTemplate VersionDialogTemplate();

class TDialogVersion : public ui::TDialogh {
 public:
  // Template resId of module (the application module holds 19998 from the first use on);
  // programFile: the file whose version block is shown (empty: the running program's).
  explicit TDialogVersion(ui::Dialog* parent = nullptr, int resId = kVersionDialogId,
                          const ui::ResourceModule* module = nullptr, std::string programFile = {});

  // Fills 105, 102, 103 and 101 with FileVersion, FileDescription, internalName and
  // LegalCopyright; a file without version block, or a missing key, leaves them empty.
  void SetupWindow() override;

 private:
  std::string programFile_;
};

// Shows the window modally and returns when the user closed it (message 1028 of a driver).
void ShowInformationWindow();

}  // namespace drivercore
