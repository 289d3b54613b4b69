#include "cfgtools/programs.h"

int main(int argc, char** argv) { return cfgtools::RunSkipload(argc, argv); }
