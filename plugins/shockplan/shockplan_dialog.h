// Shockplan: the program editor's plug-in for three-chamber thermal-shock machines. It shows the
// few values that define such a test (hot and cold set points, one dwell duration, the cycles
// and the defrost setting) and writes each change at once into the program the editor holds,
// every request answered by a change of "Prog_PlugIn" (PlugInLink::Exchange). The program must
// already have its shape (three timed segments on four channels); nothing is added or removed.
//
// The class library's BWCC look has no counterpart in the dialog layer: controls keep the
// layer's own look.
#pragma once
#include <memory>
#include <string>

#include "plugins/link/exchange_text.h"
#include "plugins/link/plugin_link.h"
#include "ui/dialog.h"
#include "ui/inputkit.h"
#include "ui/resources.h"

namespace shockplan {

inline constexpr const char* kLibraryName = "Shockplan_FR.dll";

// Channels of the program by the plug-in's own index.
enum ChannelIndex { kNacelle, kChaud, kFroid, kNacelleFroi, kDefrost, kCycles, kChannels };
inline constexpr const char* kChannelNames[kChannels] = {"ConsNacelle", "ConsChaud",    "ConsFroid",
                                                         "Nacelle-Froi", "DefrostCycle", "Cycles"};

// Control ids of template 1.
enum ControlId {
  kCyclesId = 101,
  kVersionId = 103,
  kDefrostBoxId = 129,
  kDefrostId = 131,
  kHotId = 201,
  kDwellId = 203,
  kColdId = 301,
  kLoadCommand = 1025,
};

// The background pattern: bitmap 2 of the program (16 by 260 pixels).
ui::Bitmap PatternBitmap();

class TD : public ui::Dialog {
 public:
  TD(const ui::ResourceModule& module, plugins::PlugInLink& link);

  void SetupWindow() override;
  ui::CtlColors CtlColor(int id, ui::CtlType type) override;
  ui::Brush EraseBackground() override { return pattern_; }

 private:
  bool ReadChannelRange(int channel, float* min, float* max);
  int ReadChannelSegments(int channel);
  void SetSegmentValue(int channel, int segment, float value);
  // SetSegmentValue, then the segment table remembers what was sent.
  void SendAndStore(int channel, int segment, float value);
  void LoadFromEditor();
  // A field's change is sent only once the program is read and while the keypad is hidden.
  void OnFieldChange(void (TD::*action)());
  void HotChanged();
  void ColdChanged();
  void DwellChanged();
  void CyclesChanged();
  void DefrostChanged();
  void DefrostBoxClicked();

  plugins::PlugInLink& link_;
  plugins::SegmentEntry segments_[kChannels][3] = {};
  float hotMin_ = 0, hotMax_ = 0, coldMin_ = 0, coldMax_ = 0;
  bool hasCycles_ = false;
  bool ready_ = false;
  ui::Brush pattern_;
  ui::Font big_{"Verdana", 0, 18, 700};
  ui::Font small_{"Verdana", 0, 16, 700};
  std::unique_ptr<ui::TLongEdit> cycles_;
  std::unique_ptr<ui::TFloatEdit> hot_;
  std::unique_ptr<ui::TDureeEdit> dwell_;
  std::unique_ptr<ui::TFloatEdit> cold_;
  std::unique_ptr<ui::TFloatEdit> defrost_;
};

// The whole plug-in, its resource library looked for in folder (ends with '/'); the exit code.
int Run(const std::string& folder);

}  // namespace shockplan
