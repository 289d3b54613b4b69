#include "cfgtools/programs.h"

int main(int argc, char** argv) { return cfgtools::RunCfgmerge(argc, argv); }
