#include "drivercore/skeleton.h"
#include "drivers/emul232/emul232_driver.h"

int main(int argc, char** argv) {
  static emul232::Emul232 driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
