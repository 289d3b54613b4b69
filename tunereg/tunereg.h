// The tuning tool's run: Tunereg NAME retunes the regulation NAME (the file NAME.regul of the
// regulation folder) with the ladders of tunereg.ini.
#pragma once

namespace tunereg {

// The whole program; its exit code is 0 in every case.
int RunTunereg(int argc, char** argv);

}  // namespace tunereg
