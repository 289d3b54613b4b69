#include "drivercore/skeleton.h"
#include "drivers/sondex/sondex_driver.h"

int main(int argc, char** argv) {
  static sondex::Sondex driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
