// Serves the bus to the board's library over the socket: one thread per connection, each call
// a request and its reply. It runs until the process ends.
#pragma once
#include <string>

#include "sim/gpibsim/sim_bus.h"

namespace gpibsim {

// Listens at socketPath and starts serving; false (and *why) when the socket cannot be served.
bool ServeBus(Bus& bus, const std::string& socketPath, std::string* why);

}  // namespace gpibsim
