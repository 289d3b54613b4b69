#include "drivercore/skeleton.h"
#include "drivers/raw232/raw232_driver.h"

int main(int argc, char** argv) {
  static raw232::Raw232 driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
