// What the simulators' programs share around their own options: the strict number rule of their
// command lines, the line they answer on, and the run until interrupted or --seconds.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "sim/transmitter/transmitter_sim.h"

namespace sim {

// What ParseCommandLine's caller makes of an option: a flag it has taken, one that takes the next
// argument as its value, or none it knows.
enum class OptionKind { Flag, Value, Unknown };

// Reads a simulator's command line: --help or -h prints usage on stdout and gives -1; kind takes a
// flag or tells what the option is; value(option, text) takes a value and gives 0 or an exit code.
// A value missing or an option unknown is told on stderr ("program: ...", then the usage) and
// gives 2. Otherwise 0.
int ParseCommandLine(int argc, char** argv, const char* program, const char* usage,
                     const std::function<OptionKind(const std::string&)>& kind,
                     const std::function<int(const std::string&, const char*)>& value);

// The whole of text is a number ("12", "-0.5"); nothing before or after it.
bool ToNumber(const std::string& text, double* out);

// COM port com (through the port map) when it is not 0, otherwise a new pseudo-terminal at link.
std::unique_ptr<SimLine> OpenLine(int com, const std::string& link, const std::string& settings);
// How the messages name that line: "COM3" or the link path.
std::string LineName(int com, const std::string& link);
// Tells "program: READY" on stdout (flushed: the demo and the tests wait for it) when ok, otherwise
// "program: cannot open WHERE" on stderr; gives ok.
bool Ready(const char* program, bool ok, const std::string& where, const std::string& ready);

// Returns once a stop is asked or, when seconds > 0, after that long; eachPass runs about every
// 100 ms meanwhile.
void RunUntilStopped(plat::StopRequests& stop, double seconds, const std::function<void()>& eachPass = {});

// Prints "program: < LINE" for each of lines from *shown on, then counts them as shown.
void ShowNew(const char* program, const std::vector<std::string>& lines, size_t* shown);

}  // namespace sim
