// The driver's channels as variables of the variable manager: registration at start-up and the
// work of every cycle (parameters, values, error states), and which variable belongs to which
// channel for the change messages.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivercore/driver.h"

namespace drv {

class ChannelTable {
 public:
  // maxVar: the variable manager's number of variable ids (GetMAXVAR()).
  explicit ChannelTable(int maxVar);

  // Opens or creates the variable of every selected channel (a channel with a name that the
  // only-list, when not empty, names without case), named with the session suffix; subscribes
  // notified channels for notifyThread. false after SetErrMess("CreateV \"<name>\"").
  bool RegisterChannels(Driver& driver, const std::vector<std::string>& onlyList, const std::string& suffix,
                        const uint32_t* notifyThread);

  // PollDevice; for each channel with a variable: pending parameters, ReadChannel, publish;
  // then EndOfCycle.
  void RunCycle(Driver& driver);

  // The channel of a variable id registered here, or -1 (any other id, in range or not).
  int ChannelOf(uint64_t variable) const;
  // The variable id of channel i, or -1.
  int ChannelVar(int channel) const;

 private:
  static constexpr uint8_t kNoChannel = 0xFF;

  int count_ = 0;
  std::array<int32_t, kMaxChannels> channelVar_;
  // Written by the main thread before notification is asked for, read by the message thread.
  std::unique_ptr<std::atomic<uint8_t>[]> channelOf_;
  size_t maxVar_;
  bool paramsLooked_ = false;
  bool paramsRefused_ = false;
  uint32_t paramsGeneration_ = 0;
  alignas(8) char value_[kValueBufferSize] = {};
};

}  // namespace drv
