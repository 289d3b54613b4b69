// Numbers as the serial instruments write them in their answers.
#pragma once
#include <string_view>

namespace drv {

// A decimal number: blanks skipped, an optional sign, digits with an optional point and exponent,
// up to the first character that cannot belong to it. 0 when no digit starts there. Never reads
// "inf", "nan" or hexadecimal forms, and never follows the process locale's decimal point; a
// number beyond a double is infinite, one too small for it 0.
double ReadDecimal(std::string_view text);

}  // namespace drv
