// The relay's timing, one file for every instance: "QR_RELAYCOM.INF" in the driver files'
// folder, section [Config], keys TimeOutReply (cycles, default 4), MaxErrTrame (replies, 3),
// CountRetry (turns, 100) and SpeedRequest (ms, 500). When any of them is missing or
// negative, all four take their defaults and are written back.
#pragma once
#include <string>
#include <string_view>

#include "drivers/relaycom/relay_ring.h"

namespace relaycom {

std::string RelayConfigPath(std::string_view folder);
RelayTiming ReadRelayTiming(std::string_view path);

}  // namespace relaycom
