// The one rule for numbers that people type into variables (operator's tool, web forms): the
// whole text is a decimal number (an optional sign, digits, a point, an exponent), finite and
// within a float's range. Hex, "nan", "inf", blanks and trailing characters are refused. The
// reading never depends on the process locale.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace plat {

std::optional<float> ParseFiniteFloat(std::string_view text);

// The number at the start of a text, as settings files and instruments write them and the C
// library's leading-number conversion reads them: blanks skipped, an optional sign, digits with
// an optional point and exponent, up to the first character that cannot belong to it; 0 when no
// digit starts there. Never reads "inf", "nan" or hexadecimal forms; beyond a double it is
// infinite, below its least value 0.
double ReadLeadingDecimal(std::string_view text);

// The shortest text that reads back as exactly this float ("21.5", "123456789", "0.1").
std::string FloatText(float value);

}  // namespace plat
