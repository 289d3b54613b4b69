// The relay's polling ring, apart from the variable manager: one request outstanding at a time,
// moved on by a reply (RelayThread) or by the reply time-out (once per cycle), with the channels
// that stop answering put in error and passed over CountRetry times between two polls. Every
// operation holds the one relay lock, so that a reply and a time-out never move the ring at the
// same moment and a channel's value and state always come from the same reply.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/relaycom/relay_match.h"

namespace relaycom {

struct RelayTiming {
  int32_t timeOutReply = 4;  // cycles without a reply before the channel is given up
  int32_t maxErrTrame = 3;   // non-matching replies tolerated in a row
  int32_t countRetry = 100;  // turns a channel in error is passed over
  int32_t speedRequest = 500;  // ms of pause per full turn of the ring
};

struct RelayChannel {
  std::string request;
  std::string pattern;
  float value = 0;
  int32_t state = 0;  // 0 nothing yet, 1 good value, -1 in error
  int32_t errors = 0;
  int32_t retry = 0;
};

class RelayRing {
 public:
  using Send = std::function<void(const std::string& request)>;

  RelayRing(int channels, const RelayTiming& timing, Send send);

  // New parameters for a channel ("REQUEST\\PATTERN"); false leaves them pending. Once every
  // channel has a request and a pattern, polling (re)starts at channel 0.
  bool ApplyParams(int channel, std::string_view text);
  // A reply came (any change of the receive variable).
  void Reply(std::string_view text);
  // Once per cycle: the reply time-out.
  void Tick();
  // The ReadChannel answer: 1 good, 0 nothing yet, -1 in error; *value the last value.
  int32_t Read(int channel, float* value);

  // The pause after each request, SpeedRequest / N ms.
  uint32_t PauseMs() const;
  bool Polling();
  int Current();
  RelayChannel Channel(int channel);

 private:
  void FailChannel(RelayChannel& c);
  void NextChannel();
  void Ask();

  std::mutex mutex_;
  std::vector<RelayChannel> channels_;
  RelayTiming timing_;
  Send send_;
  int current_ = -1;  // none until polling starts
  int32_t silentCycles_ = 0;
};

}  // namespace relaycom
