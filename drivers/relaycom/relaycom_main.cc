#include "drivercore/skeleton.h"
#include "drivers/relaycom/relaycom_driver.h"

int main(int argc, char** argv) {
  static relaycom::Relaycom driver;  // lives until the process ends from any of its threads
  return drv::DriverMain(driver, argc, argv);
}
