#include "plugins/shockedit/shockedit_dialog.h"

#include "common/resource_library.h"
#include "platform/clock.h"
#include "plugins/link/exchange_text.h"
#include "plugins/link/startup.h"

namespace shockedit {
namespace {

constexpr ui::Rgb kHotColor = ui::MakeRgb(255, 128, 128);
constexpr ui::Rgb kColdColor = ui::MakeRgb(128, 255, 128);
constexpr ui::Rgb kTimeColor = ui::MakeRgb(255, 255, 128);
constexpr ui::Rgb kCyclesColor = ui::MakeRgb(224, 255, 224);
constexpr long kMaxTime = 3596400;
constexpr int kRefreshTimer = 1;
constexpr const char* kHot = "conschaud";
constexpr const char* kCold = "consfroid";

}  // namespace

TD::TD(const ui::ResourceModule& module, plugins::PlugInLink& link)
    : ui::Dialog(nullptr, 1, &module), link_(link) {
  int w = 0, h = 0;
  ui::ScreenSize(&w, &h);
  ui::InitSais(w, h);
  ui::SetOkAdjust(true);
  hot_ = std::make_unique<ui::TFloatEdit>(this, kHotId, 0, &font_, kHotColor, &brush_);
  hot_->SetParams(20, 250, "%.0f", "");
  hotOffset_ = std::make_unique<ui::TFloatEdit>(this, kHotOffsetId, 0, &font_, kHotColor, &brush_);
  hotOffset_->SetParams(0, 50, "%+.0f", "");
  hotTime_ = std::make_unique<ui::TDureeEdit>(this, 1, kMaxTime, kHotTimeId, 0, &font_, kTimeColor, &brush_);
  cold_ = std::make_unique<ui::TFloatEdit>(this, kColdId, 0, &font_, kColdColor, &brush_);
  cold_->SetParams(-100, 20, "%.0f", "");
  coldOffset_ = std::make_unique<ui::TFloatEdit>(this, kColdOffsetId, 0, &font_, kColdColor, &brush_);
  coldOffset_->SetParams(-50, 0, "%.0f", "");
  coldTime_ = std::make_unique<ui::TDureeEdit>(this, 1, kMaxTime, kColdTimeId, 0, &font_, kTimeColor, &brush_);
  cycles_ = std::make_unique<ui::TLongEdit>(this, kCyclesId, 0, &font_, kCyclesColor, &brush_);
  cycles_->Init(1, 9999);

  auto on = [this](int id, void (TD::*action)()) {
    OnNotify(ui::Notify::Change, id, [this, action] { WhenReady(action); });
  };
  on(kHotId, &TD::HotChanged);
  on(kHotOffsetId, &TD::HotOffsetChanged);
  on(kHotTimeId, &TD::HotTimeChanged);
  on(kColdId, &TD::ColdChanged);
  on(kColdOffsetId, &TD::ColdOffsetChanged);
  on(kColdTimeId, &TD::ColdTimeChanged);
  on(kCyclesId, &TD::CyclesChanged);
  OnTimer([this](int) { RefreshFromEditor(false); });
}

TD::~TD() = default;

void TD::SetupWindow() {
  ui::Dialog::SetupWindow();
  SetBkgndColor(ui::MakeRgb(235, 215, 140));
  int sw = 0, sh = 0, w = 0, h = 0;
  ui::ScreenSize(&sw, &sh);
  ClientSize(&w, &h);
  MoveTo(sw - w - 32, (sh - h) / 2 - 40);
  SetTopmost(true);
  RefreshFromEditor(true);
  SetTimer(kRefreshTimer, 500);
  plat::Sleep(50);
  ready_ = true;
}

ui::CtlColors TD::CtlColor(int id, ui::CtlType type) {
  if (type == ui::CtlType::Edit)
    if (ui::ControlHook* field = HookOf(id)) return field->Colors();
  return ui::Dialog::CtlColor(id, type);
}

bool TD::QuerySegment(const char* channel, int segment, float* value, long* duration) {
  link_.PostRequest(plugins::SegmentQuery(channel, segment));
  return link_.WaitSegmentAnswer(value, duration);
}

void TD::RefreshFromEditor(bool initial) {
  link_.ExitIfGone();
  float v;
  long d;
  // Setting a field runs its change action at once (nested), which writes the value back and
  // rewrites the dependent segment from the fields as they stand.
  if (QuerySegment(kHot, 0, &v, &d) && (initial || v != hot_->value)) hot_->SetValue(v);
  if (QuerySegment(kHot, 1, &v, &d)) {
    float offset = v - hot_->value;
    if (initial || offset != hotOffset_->value) hotOffset_->SetValue(offset);
  }
  if (QuerySegment(kCold, 1, &v, &d)) {
    if (initial || v != cold_->value) cold_->SetValue(v);
    if (initial || d != coldTime_->value) coldTime_->SetValue(d);
  }
  if (QuerySegment(kCold, 0, &v, &d)) {
    float offset = v - cold_->value;
    if (initial || offset != coldOffset_->value) coldOffset_->SetValue(offset);
    if (initial || d != hotTime_->value) hotTime_->SetValue(d);
  }
  if (FocusedItem() == kCyclesId) return;  // the user is typing the count
  link_.PostRequest(plugins::kLoopQuery);
  if (!link_.WaitLoopAnswer()) return;
  std::string answer = link_.Answer();  // setting the field may run another exchange
  if (auto count = plugins::FindLong(answer, "count="); count && (initial || *count != cycles_->value))
    cycles_->SetValue(*count);
  if (auto total = plugins::FindRest(answer, "dureeprog=")) SetItemText(kDurationTextId, *total);
}

void TD::WhenReady(void (TD::*action)()) {
  if (ready_) (this->*action)();
}

void TD::HotChanged() {
  link_.PostRequest(plugins::ValueRequest(kHot, 0, hot_->value));
  link_.WaitCleared();
  float v;
  long d;
  // The editor may have stored another value (bounded by the channel's range).
  if (QuerySegment(kHot, 0, &v, &d) && v != hot_->value) hot_->SetValue(v);
  link_.PostRequest(plugins::ValueRequest(kHot, 1, hot_->value + hotOffset_->value));
}

void TD::HotOffsetChanged() {
  link_.PostRequest(plugins::ValueRequest(kHot, 1, hotOffset_->value + hot_->value));
}

void TD::ColdChanged() {
  link_.PostRequest(plugins::ValueRequest(kCold, 1, cold_->value));
  link_.WaitCleared();
  float v;
  long d;
  if (QuerySegment(kCold, 1, &v, &d) && v != cold_->value) cold_->SetValue(v);
  link_.PostRequest(plugins::ValueRequest(kCold, 0, coldOffset_->value + cold_->value));
}

void TD::ColdOffsetChanged() {
  link_.PostRequest(plugins::ValueRequest(kCold, 0, coldOffset_->value + cold_->value));
}

void TD::HotTimeChanged() { link_.PostRequest(plugins::DurationRequest(kCold, 0, hotTime_->value)); }

void TD::ColdTimeChanged() { link_.PostRequest(plugins::DurationRequest(kCold, 1, coldTime_->value)); }

void TD::CyclesChanged() { link_.PostRequest(plugins::LoopCountRequest(cycles_->value)); }

int Run(const std::string& folder) {
  std::string library = common::FindResourceLibrary(folder + kLibraryPattern);
  return plugins::RunPlugIn(library, 100, [](const ui::ResourceModule& module, plugins::PlugInLink& link) {
    return std::make_unique<TD>(module, link);
  });
}

}  // namespace shockedit
