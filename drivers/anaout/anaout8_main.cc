#include "drivercore/skeleton.h"
#include "drivers/anaout/anaout_driver.h"

int main(int argc, char** argv) {
  static anaout::Anaout driver(anaout::kAnaout8);  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
