// The format part of a template field (the text before ':' in %%.1f:Temperature%%, without its
// leading '%') and the texts it gives for a number.
//
// The format comes from a template file and would reach a printf-style call, so only number
// conversions are accepted: flags ("-+ #0"), a width and a precision of at most two digits each,
// then one of d i u o x X e E f F g G. A format starting with 'd' is the duration form and one
// starting with 'D' the date form (the rest of such a format is not used). Anything else is not
// a format: the template shows the field as it is written (unless the variable is a text, which
// shows its text whatever the format).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace webgate {

struct FieldFormat {
  enum Kind { Invalid, Floating, Integer, Unsigned, Duration, Date };
  Kind kind = Invalid;
  std::string printf;  // the checked printf format for Floating, Integer and Unsigned
};

// The format of a field without format is "%.5g".
FieldFormat DefaultFieldFormat();
FieldFormat ParseFieldFormat(std::string_view format);

// Floating formats get the value as a double; integer formats get it rounded to the nearest
// integer (a double passed to %i would be read as garbage). Values that are not finite are
// shown as %g shows them.
std::string FormatNumber(const FieldFormat& format, double value);

// A duration in seconds, rounded to the nearest second: 05'07s under an hour, 2h05,07 up to 99
// hours, 120h05 from 100 hours on. A negative duration gets a leading '-'.
std::string FormatDuration(double seconds);

// The time text of a date field without its seconds: the ':' found from the fourth character on
// and the digits after it are removed, so 14:35:12 gives 14:35 and 2:35:12 PM gives 2:35 PM.
std::string WithoutSeconds(std::string time);

// The value of a date field holds the 32 bits of a signed count of seconds since 1970 UTC.
int32_t DateSeconds(float value);

}  // namespace webgate
