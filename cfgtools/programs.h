// The configuration update programs, each run from a one-line main.
#pragma once

namespace cfgtools {

int RunCfgmerge(int argc, char** argv);
int RunCfgundo(int argc, char** argv);
int RunSkipload(int argc, char** argv);

}  // namespace cfgtools
