// Probe485: up to 32 humidity and temperature probes on one RS-485 bus, polled one after the other
// on the driver's own timing (it does not follow the cycle event). The probes and the port come
// from QR_Probe485.ini in the driver files' folder (written with its defaults when missing); each
// probe gives the two variables named there, shared by every instance of the driver (no session
// suffix). "P485_COMOPEN" (plus the session index for a second instance) tells whether the port
// opened at its last attempt.
//
// Its skeleton is a reduced one: the crash filter, the session index and the messages 1025
// (quit, exit code 0) and 1028 (the driver's window) of the common skeleton; no parameter, no
// channel table, no watchdog, no self-release. The message thread looks for a message every
// 50 ms. When the variable manager ends (its table closes) the driver ends with exit code 1, as
// the other drivers do when their cycle event goes away.
#pragma once
#include <string>
#include <vector>

#include "drivers/probe485/probe_config.h"
#include "drivers/probe485/probe_network.h"

namespace probe485 {

constexpr uint32_t kMessagePollMs = 50;

// "P485_COMOPEN", followed by the session index when it is not 0.
std::string ComOpenName(int sessionIndex);

// The probe table of the configuration: for each non-empty name the variable opened, or else
// created (numeric), and put in error at once; a name that can be neither is left without one.
std::vector<ProbeEntry> OpenProbeVariables(const std::vector<ProbeLine>& lines);

// The process: runs until told to quit. Its result is the exit code of a start that failed.
int Probe485Main(int argc, char** argv);

}  // namespace probe485
