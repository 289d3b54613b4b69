#include "purge/purge_rules.h"

#include <algorithm>
#include <numeric>

namespace purge {
namespace {

// Number of leading entries sampled in the records; -1 when a sampled entry follows an
// unsampled one, which puts its values at no position the purge can tell.
template <class Entries>
int LeadingSampled(const Entries& entries) {
  const auto firstUnsampled =
      std::find_if(entries.begin(), entries.end(), [](const auto& e) { return !e.Sampled(); });
  if (std::any_of(firstUnsampled, entries.end(), [](const auto& e) { return e.Sampled(); })) return -1;
  return static_cast<int>(firstUnsampled - entries.begin());
}

bool AxesInRange(const CycleFile& c) {
  const auto above = [](int32_t axis) { return axis >= kAxisCount; };
  for (const auto& ch : c.channels)
    if (above(ch.Axis())) return false;
  for (const auto& view : c.views)
    for (const auto& s : view.settings)
      if (above(GetI32(&s[kSettingAxis]))) return false;
  return true;
}

bool WithinWorkingSet(const CycleFile& c) {
  const int32_t r = c.Field(kHdrRecordWidth);
  return c.channels.size() <= kMaxChannels && c.logic.size() <= kMaxLogicChannels &&
         c.Field(kHdrViewCount) <= kMaxViews && r > 0 && r <= kMaxRecordWidth && AxesInRange(c);
}

int32_t RenumberChannel(int32_t index, const PurgePlan& p) {
  if (index < p.keep) return index;  // none (negative) or a kept channel
  if (index < p.sampled) return -1;  // its channel is gone
  return index - p.removed;
}

// An axis record stays in use only while some channel of the view is drawn on it.
template <class AxisOf>
void SwitchOffUnusedAxes(AxisRecords& axes, size_t channels, AxisOf axisOf) {
  bool used[kAxisCount] = {};
  for (size_t i = 0; i < channels; ++i) {
    const int32_t axis = axisOf(i);
    if (axis >= 0 && axis < kAxisCount) used[axis] = true;
  }
  for (int a = 0; a < kAxisCount; ++a)
    if (!used[a]) axes[a * kAxisRecordSize] = 0;
}

void DropLogicChannels(CycleFile& c, int count) {
  c.logic.erase(c.logic.begin(), c.logic.begin() + count);
  c.logicOrder.resize(c.logic.size());
  std::iota(c.logicOrder.begin(), c.logicOrder.end(), 0);
  c.logicState = {0, 0};
  for (auto& view : c.views) {
    for (size_t i = 0; i < c.logic.size(); ++i) PutI32(&view.record[i * 4], static_cast<int32_t>(i));
    PutI32(&view.record[kViewLogicState], 0);
    PutI32(&view.record[kViewLogicState + 4], 0);
  }
}

}  // namespace

Decision PlanPurge(const CycleFile& c, int64_t headerOffset, PurgePlan& plan) {
  plan = PurgePlan{};
  plan.keep = c.KeepCount();
  if (plan.keep == 0) return Decision::kNothingToPurge;
  if (plan.keep < 0 || !WithinWorkingSet(c)) return Decision::kLeaveAlone;

  plan.sampled = LeadingSampled(c.channels);
  plan.purgeLogic = c.LogicPurge();
  plan.logicSampled = static_cast<int>(
      std::count_if(c.logic.begin(), c.logic.end(), [](const auto& l) { return l.Sampled(); }));
  if (plan.sampled < plan.keep) return Decision::kLeaveAlone;
  if (plan.purgeLogic && LeadingSampled(c.logic) < 0) return Decision::kLeaveAlone;
  plan.removed = plan.sampled - plan.keep;
  if (plan.logicSampled > 0 && !plan.purgeLogic) plan.keptLogicWords = plan.logicSampled > 16 ? 2 : 1;

  plan.recordWidth = c.Field(kHdrRecordWidth);
  const int64_t recordBytes = int64_t{2} * plan.recordWidth;
  if (plan.NewWidth() > plan.recordWidth || headerOffset < 4 || (headerOffset - 4) % recordBytes != 0)
    return Decision::kLeaveAlone;
  plan.recordCount = (headerOffset - 4) / recordBytes;
  return Decision::kPurge;
}

void ApplyPurge(CycleFile& c, const PurgePlan& p) {
  // The dropped channels are sampled, so they own no items; settings go with their channel.
  c.channels.erase(c.channels.begin() + p.keep, c.channels.begin() + p.sampled);
  for (auto& view : c.views)
    view.settings.erase(view.settings.begin() + p.keep, view.settings.begin() + p.sampled);

  SwitchOffUnusedAxes(c.view0Axes, c.channels.size(), [&](size_t i) { return c.channels[i].Axis(); });
  for (auto& view : c.views)
    SwitchOffUnusedAxes(view.axes, view.settings.size(),
                        [&](size_t i) { return GetI32(&view.settings[i][kSettingAxis]); });

  for (auto& ch : c.channels) PutI32(&ch.bytes[kChLink], RenumberChannel(GetI32(&ch.bytes[kChLink]), p));
  c.SetField(kHdrChannelLink, RenumberChannel(c.Field(kHdrChannelLink), p));

  if (p.purgeLogic) DropLogicChannels(c, p.logicSampled);

  c.SetField(kHdrRecordWidth, p.NewWidth());
  PutI16(&c.header[kHdrKeepCount], 0);
  c.header[kHdrLogicPurge] = 0;
}

}  // namespace purge
