// Shockedit: the program editor's plug-in for thermal-shock tests between a hot and a cold
// chamber. The program is two segments repeated by loop 0 (segment 0 the load in the hot
// chamber, segment 1 in the cold one); each chamber's set point is the same in both segments
// but for an offset. The plug-in shows the set points, offsets, both exposure times and the
// cycles, writes each change into the editor's program and reads the program back every 500 ms
// so that changes made in the editor show here.
#pragma once
#include <memory>
#include <string>

#include "plugins/link/plugin_link.h"
#include "ui/dialog.h"
#include "ui/inputkit.h"
#include "ui/resources.h"

namespace shockedit {

inline constexpr const char* kLibraryPattern = "Shockres%s.dll";

enum ControlId {
  kCyclesId = 101,
  kHotId = 102,
  kDurationTextId = 103,
  kHotOffsetId = 105,
  kColdId = 106,
  kColdOffsetId = 109,
  kColdTimeId = 113,
  kHotTimeId = 116,
};

class TD : public ui::Dialog {
 public:
  TD(const ui::ResourceModule& module, plugins::PlugInLink& link);
  ~TD() override;

  void SetupWindow() override;
  ui::CtlColors CtlColor(int id, ui::CtlType type) override;

  // Reads the whole program back; initial: every field that answered is set.
  void RefreshFromEditor(bool initial);

 private:
  // A segment query answered: value and duration.
  bool QuerySegment(const char* channel, int segment, float* value, long* duration);
  void WhenReady(void (TD::*action)());
  void HotChanged();
  void HotOffsetChanged();
  void ColdChanged();
  void ColdOffsetChanged();
  void HotTimeChanged();
  void ColdTimeChanged();
  void CyclesChanged();

  plugins::PlugInLink& link_;
  bool ready_ = false;
  ui::Font font_{"Arial", 0, 20, 700};
  ui::Brush brush_ = ui::Brush::Solid(ui::kBlack);
  std::unique_ptr<ui::TFloatEdit> hot_, hotOffset_;
  std::unique_ptr<ui::TDureeEdit> hotTime_;
  std::unique_ptr<ui::TFloatEdit> cold_, coldOffset_;
  std::unique_ptr<ui::TDureeEdit> coldTime_;
  std::unique_ptr<ui::TLongEdit> cycles_;
};

// The whole plug-in, its language library looked for in folder (ends with '/'); the exit code.
int Run(const std::string& folder);

}  // namespace shockedit
