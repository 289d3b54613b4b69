// What the tool tells the regulation engine, an outside program: whether a supervisor runs the
// regulation, and that the regulation script is to be compiled again.
#pragma once
#include <string_view>

namespace tunereg {

// Tells the regulation engine to compile its script again. Not supervised: "Compile_Script" set
// to 1.0 (when that variable exists). Supervised: "Script.conf" of the regulation folder marked as
// written now, its content untouched (nothing when it cannot be opened for writing). false when
// the mark could not be made.
bool SignalCompile(bool supervised, std::string_view regulFolder);

// "_Raredurodav_" exists and holds more than 1.0: a supervisor runs the regulation.
bool ReadSupervised();

}  // namespace tunereg
