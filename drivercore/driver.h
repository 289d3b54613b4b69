// What a driver program is made of: its channel table, its settings and the nine hooks that the
// skeleton (skeleton.h) calls. A driver derives from Driver, implements the hooks and hands an
// instance to DriverMain from its main.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace drv {

class ChannelTable;

// Size of the value buffer given to ReadChannel: a float, or a text of at most 299 characters.
constexpr int kValueBufferSize = 300;
constexpr int kMaxChannels = 128;

// One row of the channel table.
struct ChannelDef {
  std::string name;    // base name of the channel's variable; empty: no variable
  bool notify = false; // written by others, the driver hears each change (command, set point)
  int32_t type = 2;    // ETypeV: 1 on/off, 2 numeric, 3 text
  uint16_t flags = 0;  // channel flags for the variable manager; 0 none
};

// The per-driver constants of the skeleton. OpenDevice may change channelCount,
// watchdogEnabled, openExistingVariables and outputsStartInError.
struct DriverSettings {
  int32_t channelCount = 0;  // at most kMaxChannels
  // The variable manager gets moduleFlags | 2. With the value-2 bit set here the per-cycle
  // self-release test is skipped.
  uint32_t moduleFlags = 0;
  bool watchdogEnabled = true;
  bool openExistingVariables = false;
  bool channelsStartValid = false;
  bool outputsStartInError = false;
};

class Driver {
 public:
  explicit Driver(const DriverSettings& settings) : settings_(settings) {}
  virtual ~Driver() = default;

  // Channel i, 0 to channelCount - 1; main thread, once per channel at registration.
  virtual ChannelDef GetChannelDef(int channel) = 0;
  // Once at start-up, before any channel variable exists. false ends the driver; the hook
  // has given the reason to SetErrMess. It may rewrite the parameter (the module variable
  // shows the new text) and change the settings marked above.
  virtual bool OpenDevice(std::string* parameter) = 0;
  // On quit (message thread) or self-release (main thread); the process ends right after.
  virtual void CloseDevice() {}
  // First step of every cycle.
  virtual void PollDevice() {}
  // Fills value (kValueBufferSize bytes): 1 new value, 0 nothing to publish, -1 error (the
  // value is still written, then marked in error).
  virtual int32_t ReadChannel(int channel, char* value) { return (void)channel, (void)value, 0; }
  // true: the parameters are taken and acknowledged; false: offered again next cycle.
  virtual bool ApplyChannelParams(int channel, const char* params) { return (void)channel, (void)params, false; }
  // On the message thread, concurrently with the cycle: a change of a notified channel; *value
  // is the new float's bit pattern (a text is read with GetV). Shared device state needs a lock.
  virtual void OnChannelMessage(int channel, const uint32_t* value, int variable) {
    (void)channel, (void)value, (void)variable;
  }
  // Last step of every cycle.
  virtual void EndOfCycle() {}
  // On the message thread for message 1028; returns when the window is closed.
  virtual void ShowDriverWindow() {}

  // Not a device hook: the forms of this driver's parameter for --help, one per line, or null.
  virtual const char* ParameterForms() const { return nullptr; }

  DriverSettings& Settings() { return settings_; }
  const DriverSettings& Settings() const { return settings_; }

  // Known once DriverMain has started the driver (before OpenDevice).
  bool DebugMode() const { return debugMode_; }
  int SessionIndex() const { return sessionIndex_; }
  // "_%i" with the session index, empty for the first instance.
  const std::string& SessionSuffix() const { return sessionSuffix_; }

  // For device threads that publish on their own: whether the skeleton has registered the
  // channels, and then the variable id of channel i (-1 when it has none, and before).
  bool ChannelsRegistered() const { return channels_.load(std::memory_order_acquire) != nullptr; }
  int ChannelVariable(int channel) const;

 private:
  friend class Skeleton;
  DriverSettings settings_;
  bool debugMode_ = false;
  int sessionIndex_ = 0;
  std::string sessionSuffix_;
  std::atomic<const ChannelTable*> channels_{nullptr};
};

}  // namespace drv
