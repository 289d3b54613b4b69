#include "drivers/probe485/probe485_driver.h"

int main(int argc, char** argv) { return probe485::Probe485Main(argc, argv); }
