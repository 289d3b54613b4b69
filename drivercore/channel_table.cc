#include "drivercore/channel_table.h"


#include <algorithm>
#include <bitset>

#include "chanmgr/chanmgr.h"
#include "platform/codepage.h"

namespace drv {
namespace {

constexpr size_t kMaxVariableName = 79;

bool Selected(const std::string& name, const std::vector<std::string>& onlyList) {
  if (name.empty()) return false;
  if (onlyList.empty()) return true;
  return std::any_of(onlyList.begin(), onlyList.end(),
                     [&](const std::string& n) { return plat::Cp1252EqualNoCase(n, name); });
}

}  // namespace

ChannelTable::ChannelTable(int maxVar)
    : channelOf_(new std::atomic<uint8_t>[std::max(maxVar, 0)]), maxVar_(static_cast<size_t>(std::max(maxVar, 0))) {
  channelVar_.fill(-1);
  for (size_t i = 0; i < maxVar_; ++i) channelOf_[i].store(kNoChannel, std::memory_order_relaxed);
}

bool ChannelTable::RegisterChannels(Driver& driver, const std::vector<std::string>& onlyList,
                                    const std::string& suffix, const uint32_t* notifyThread) {
  const DriverSettings& s = driver.Settings();
  count_ = std::clamp(s.channelCount, 0, kMaxChannels);
  for (int i = 0; i < count_; ++i) {
    ChannelDef def = driver.GetChannelDef(i);
    channelVar_[i] = -1;
    if (!Selected(def.name, onlyList)) continue;
    std::string name = (def.name + suffix).substr(0, kMaxVariableName);
    int id = s.openExistingVariables ? OpenV(name.c_str()) : -1;
    if (id < 0) id = CreateV(name.c_str(), def.type, false);
    if (id < 0 || static_cast<size_t>(id) >= maxVar_) {
      SetErrMess(("CreateV \"" + name + "\"").c_str());
      return false;
    }
    channelVar_[i] = id;
    channelOf_[id].store(static_cast<uint8_t>(i), std::memory_order_release);
    if (def.notify) SetVNotify(id, true, notifyThread);
    if (def.flags != 0) SetFlagsVoie(id, def.flags);
    if (def.notify || s.channelsStartValid) SetErrorV(id, kValid);
    if (!def.notify && s.outputsStartInError) SetErrorV(id, kInError);
  }
  return true;
}

void ChannelTable::RunCycle(Driver& driver) {
  driver.PollDevice();
  std::bitset<kMaxChannels> pending;
  // The variables are looked at for new parameters only when some were posted since the last
  // look, or while refused ones wait; then under one table lock (the calls nest), the hooks
  // running outside it.
  const uint32_t generation = GetParamsGeneration();
  if (!paramsLooked_ || generation != paramsGeneration_ || paramsRefused_) {
    const bool locked = Access();
    for (int i = 0; i < count_; ++i) pending[i] = channelVar_[i] >= 0 && NewParamsV(channelVar_[i]);
    if (locked) Release();
    paramsLooked_ = true;
    paramsGeneration_ = generation;
  }
  paramsRefused_ = false;
  for (int i = 0; i < count_; ++i) {
    const int id = channelVar_[i];
    if (id < 0) continue;
    if (pending[i]) {
      if (driver.ApplyChannelParams(i, GetNewParamsV(id))) {
        AcquitParamsV(id);
      } else {
        paramsRefused_ = true;
      }
    }
    const int32_t r = driver.ReadChannel(i, value_);
    if (r == 0) continue;
    value_[kValueBufferSize - 1] = '\0';  // a text that overran its buffer still ends
    SetV(id, value_, true, 0, 0);
    if (r == -1) SetErrorV(id, kInError);
  }
  driver.EndOfCycle();
}

int ChannelTable::ChannelOf(uint64_t variable) const {
  if (variable >= maxVar_) return -1;
  uint8_t c = channelOf_[variable].load(std::memory_order_acquire);
  return c == kNoChannel ? -1 : c;
}

int ChannelTable::ChannelVar(int channel) const {
  return channel >= 0 && channel < kMaxChannels ? channelVar_[channel] : -1;
}

}  // namespace drv
