// Test set-up of the dialog layer: the headless backend, driven by the test.
#pragma once
#include <cstdlib>

#include "ui/headless.h"

namespace ui::testing {

// Before any UI call of the process.
inline void UseDrivenHeadless() {
  setenv("QR_UI", "headless", 1);
  headless::SetDriven(true);
}

}  // namespace ui::testing
