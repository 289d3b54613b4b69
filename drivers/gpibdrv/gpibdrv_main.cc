#include "drivercore/skeleton.h"
#include "drivers/gpibdrv/gpibdrv_driver.h"

int main(int argc, char** argv) {
  static gpibdrv::Gpibdrv driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
