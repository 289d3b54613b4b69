#include "tunereg/tunereg.h"

int main(int argc, char** argv) { return tunereg::RunTunereg(argc, argv); }
