#include "drivercore/skeleton.h"
#include "drivers/multilog/multilog_driver.h"

int main(int argc, char** argv) {
  static multilog::Multilog driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
