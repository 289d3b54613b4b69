#include "plugins/shockplan/shockplan_dialog.h"

#include <cstdlib>

#include "platform/process.h"
#include "platform/version_info.h"
#include "plugins/link/startup.h"

namespace shockplan {
namespace {

constexpr ui::Rgb kRed = ui::MakeRgb(200, 0, 0);
constexpr ui::Rgb kBlue = ui::MakeRgb(0, 0, 200);
constexpr ui::Rgb kBlack = ui::MakeRgb(0, 0, 0);
constexpr long kMaxDwell = 3596400;  // 999 hours

}  // namespace

ui::Bitmap PatternBitmap() {
  // A cool steel gradient from top to bottom with a faint groove every 13 rows.
  ui::Bitmap b;
  b.width = 16;
  b.height = 260;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      int t = y * 60 / (b.height - 1);
      int groove = (y % 13 == 0) ? -12 : 0;
      int sheen = (x == 0 || x == 8) ? 6 : 0;
      b.pixels.push_back(ui::MakeRgb(170 + t + groove + sheen, 185 + t + groove + sheen, 200 + t / 2 + groove + sheen));
    }
  }
  return b;
}

TD::TD(const ui::ResourceModule& module, plugins::PlugInLink& link)
    : ui::Dialog(nullptr, 1, &module), link_(link) {
  int w = 0, h = 0;
  ui::ScreenSize(&w, &h);
  ui::InitSais(w, h);
  ui::SetOkAdjust(true);
  ready_ = false;
  pattern_ = ui::Brush::Pattern(ui::AppModule().Resources().GetBitmap(2));
  ReadChannelRange(kChaud, &hotMin_, &hotMax_);
  ReadChannelRange(kFroid, &coldMin_, &coldMax_);

  cycles_ = std::make_unique<ui::TLongEdit>(this, kCyclesId, 0, &big_, kBlack, nullptr);
  cycles_->UseKeypad = true;
  cycles_->Init(1, 9999);
  hot_ = std::make_unique<ui::TFloatEdit>(this, kHotId, 0, &big_, kRed, nullptr);
  hot_->UseKeypad = true;
  hot_->SetParams(hotMin_, hotMax_, "%.0f", "");
  dwell_ = std::make_unique<ui::TDureeEdit>(this, 1, kMaxDwell, kDwellId, 0, &big_, kRed, nullptr);
  dwell_->UseKeypad = true;
  cold_ = std::make_unique<ui::TFloatEdit>(this, kColdId, 0, &big_, kBlue, nullptr);
  cold_->UseKeypad = true;
  cold_->SetParams(coldMin_, coldMax_, "%.0f", "");
  defrost_ = std::make_unique<ui::TFloatEdit>(this, kDefrostId, 0, &small_, kBlack, nullptr);
  defrost_->UseKeypad = true;
  defrost_->SetParams(5, 999, "%.0f", "");

  OnNotify(ui::Notify::Change, kHotId, [this] { OnFieldChange(&TD::HotChanged); });
  OnNotify(ui::Notify::Change, kColdId, [this] { OnFieldChange(&TD::ColdChanged); });
  OnNotify(ui::Notify::Change, kDwellId, [this] { OnFieldChange(&TD::DwellChanged); });
  OnNotify(ui::Notify::Change, kCyclesId, [this] { OnFieldChange(&TD::CyclesChanged); });
  OnNotify(ui::Notify::Change, kDefrostId, [this] { OnFieldChange(&TD::DefrostChanged); });
  OnCommand(kDefrostBoxId, [this] { DefrostBoxClicked(); });
  OnCommand(kLoadCommand, [this] { LoadFromEditor(); });
  // Closing gives the editor its program window back; ending the plug-in is then the editor's.
  OnCommand(ui::IDCANCEL, [this] { link_.Exchange(plugins::kEnableProgramWindow); });
}

void TD::SetupWindow() {
  ui::Dialog::SetupWindow();
  if (auto info = plat::ReadVersionInfo(plat::ModuleFileName()))
    if (auto version = info->Value("FileVersion")) SetItemText(kVersionId, "v. " + *version);
  PostCommand(kLoadCommand);
}

ui::CtlColors TD::CtlColor(int id, ui::CtlType type) {
  if (type == ui::CtlType::Edit)
    if (ui::ControlHook* field = HookOf(id)) {
      ui::CtlColors c = field->Colors();
      c.transparent = true;
      return c;
    }
  ui::CtlColors c;
  c.transparent = true;
  c.brush = pattern_;
  return c;
}

bool TD::ReadChannelRange(int channel, float* min, float* max) {
  if (!link_.Exchange(plugins::RangeQuery(kChannelNames[channel]))) return false;
  auto lo = plugins::FindFloat(link_.Answer(), "min=");
  auto hi = plugins::FindFloat(link_.Answer(), "max=");
  if (!lo || !hi) return false;
  *min = *lo;
  *max = *hi;
  return true;
}

int TD::ReadChannelSegments(int channel) {
  if (!link_.Exchange(plugins::SegmentQuery(kChannelNames[channel], -1))) return 0;
  plugins::ChannelAnswer a = plugins::ParseChannelAnswer(link_.Answer());
  if (!a.valid) return 0;
  for (int s = 0; s < 3; ++s) segments_[channel][s] = a.segments[s];
  return a.timed;
}

void TD::SetSegmentValue(int channel, int segment, float value) {
  link_.Exchange(plugins::FastValueRequest(kChannelNames[channel], segment, value));
}

void TD::SendAndStore(int channel, int segment, float value) {
  SetSegmentValue(channel, segment, value);
  segments_[channel][segment].value = value;
}

void TD::LoadFromEditor() {
  link_.ExitIfGone();
  if (link_.Exchange(plugins::kLoopQuery))
    if (auto count = plugins::FindLong(link_.Answer(), "count=")) cycles_->SetValue(*count);
  // A program without its shape is not this plug-in's: leave silently, the editor untouched.
  for (int channel : {kNacelle, kChaud, kFroid, kNacelleFroi})
    if (ReadChannelSegments(channel) != 3) std::exit(0);
  hot_->SetValue(segments_[kChaud][1].value);
  dwell_->SetValue(segments_[kChaud][1].duration);
  cold_->SetValue(segments_[kFroid][0].value);
  if (ReadChannelSegments(kDefrost) >= 1) {
    defrost_->SetValue(segments_[kDefrost][0].value);
    CheckItem(kDefrostBoxId, segments_[kDefrost][0].value > 0);
  } else {
    EnableItem(kDefrostBoxId, false);
  }
  EnableItem(kDefrostId, IsItemChecked(kDefrostBoxId));
  hasCycles_ = ReadChannelSegments(kCycles) >= 1;
  ready_ = true;
  link_.Exchange(plugins::kDisableProgramWindow);
}

void TD::OnFieldChange(void (TD::*action)()) {
  if (!ready_ || ui::IsWindowVisible(ui::GetHwndClavier())) return;
  (this->*action)();
}

void TD::HotChanged() {
  float v = hot_->value;
  if (v == segments_[kChaud][1].value) return;
  SendAndStore(kChaud, 1, v);
  SendAndStore(kNacelle, 1, v);
  SendAndStore(kChaud, 0, v);
  link_.Exchange(plugins::kRefreshRequest);
}

void TD::ColdChanged() {
  float v = cold_->value;
  if (v == segments_[kFroid][0].value) return;
  SendAndStore(kFroid, 0, v);
  SendAndStore(kNacelle, 0, v);
  SendAndStore(kFroid, 1, v);
  link_.Exchange(plugins::kRefreshRequest);
}

void TD::DwellChanged() {
  long v = dwell_->value;
  for (int segment : {0, 1}) {
    for (int channel : {kNacelle, kChaud, kFroid}) segments_[channel][segment].duration = static_cast<int32_t>(v);
    link_.Exchange(plugins::DurationRequest(kChannelNames[kNacelle], segment, v));
  }
  link_.Exchange(plugins::kRefreshRequest);
}

void TD::CyclesChanged() {
  long v = cycles_->value;
  link_.Exchange(plugins::LoopCountRequest(v));
  if (hasCycles_) SetSegmentValue(kCycles, 0, static_cast<float>(v));
}

void TD::DefrostChanged() {
  float v = defrost_->value;
  if (v == segments_[kDefrost][0].value) return;
  segments_[kDefrost][0].value = v;
  SetSegmentValue(kDefrost, 0, v);
  link_.Exchange(plugins::kRefreshRequest);
}

void TD::DefrostBoxClicked() {
  bool on = IsItemChecked(kDefrostBoxId);
  if (on) {
    // Stored first, so that the field's own change finds nothing to send.
    segments_[kDefrost][0].value = 100;
    defrost_->SetValue(100);
    SetSegmentValue(kDefrost, 0, 100);
  } else {
    segments_[kDefrost][0].value = 0;
    SetSegmentValue(kDefrost, 0, 0);
  }
  EnableItem(kDefrostId, on);
  link_.Exchange(plugins::kRefreshRequest);
}

int Run(const std::string& folder) {
  ui::AppModule().Resources().AddBitmap(2, PatternBitmap());
  return plugins::RunPlugIn(folder + kLibraryName, 180,
                            [](const ui::ResourceModule& module, plugins::PlugInLink& link) {
                              return std::make_unique<TD>(module, link);
                            });
}

}  // namespace shockplan
