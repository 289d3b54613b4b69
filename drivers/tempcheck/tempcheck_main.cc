#include "drivercore/skeleton.h"
#include "drivers/tempcheck/tempcheck_driver.h"

int main(int argc, char** argv) {
  static tempcheck::Tempcheck driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
