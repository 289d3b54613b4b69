#include "drivercore/skeleton.h"
#include "drivers/hygrocal/hygrocal_driver.h"

int main(int argc, char** argv) {
  static hygrocal::Hygrocal driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
