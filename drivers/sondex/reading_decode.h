// The probe's reading as it streams it: a sign, three digits, a decimal comma, two digits and a
// blank ("+023,45 " is 23.45, "-005,20 " is -5.2). Anything around a reading is ignored.
#pragma once
#include <optional>
#include <string_view>

namespace sondex {

// The reading of the received bytes: the first "+" (or, without one, the first "-") starts it,
// and it counts only when the comma 4 places after the sign and the blank 7 places after it are
// among the bytes and the five places between are digits. Nothing when the bytes hold no
// complete reading there; a reading that is incomplete now may be completed by the next bytes.
// -000,00 reads as 0.0.
std::optional<float> FindReading(std::string_view received);

}  // namespace sondex
