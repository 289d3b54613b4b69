#include "drivercore/skeleton.h"
#include "drivers/digiport/digiport_driver.h"

int main(int argc, char** argv) {
  static digiport::Digiport driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
