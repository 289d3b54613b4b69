// Kept for the supervisor and cfgtools tests that still include it here; the driven headless
// set-up lives in ui/testing/headless.h.
#pragma once
#include "ui/testing/headless.h"
