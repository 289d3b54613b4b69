// Kept for the callers that still include it here (purge, supervisor, cfgtools, the web and bench
// tests); the temporary folder lives in platform/testing/temp_dir.h.
#pragma once
#include "platform/testing/temp_dir.h"
