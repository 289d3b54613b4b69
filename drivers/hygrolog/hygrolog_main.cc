#include "drivercore/skeleton.h"
#include "drivers/hygrolog/hygrolog_driver.h"

int main(int argc, char** argv) {
  static hygrolog::Hygrolog driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
