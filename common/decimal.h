// Decimal numbers as instruments and settings files write them, read the same whatever the
// process locale.
#pragma once
#include <string_view>

namespace common {

// Blanks skipped, an optional sign, digits with an optional point and exponent, up to the first
// character that cannot belong to the number. 0 when no digit starts there. Never reads "inf",
// "nan" or hexadecimal forms; beyond a double it is infinite, below its least value 0.
double ReadDecimal(std::string_view text);

}  // namespace common
