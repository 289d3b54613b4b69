// The eight-channel logger's texts: its model query and answer, the channel queries and the
// channel answer, a temperature in tenths of a degree ("235" is 23.5, "-12" is -1.2).
#pragma once
#include <string>
#include <string_view>

namespace multilog {

constexpr int kChannels = 8;
inline constexpr const char* kModelQuery = "A?MOD";
// The whole answer line, blank included: a line without it is another instrument.
inline constexpr const char* kModelAnswer = "Multilog ";

// The query of channel 0 to 7: its letter (A to H), "?X" and two blanks.
std::string ChannelQuery(int channel);

// The temperature of an answer line: the number at its start (blanks, an optional sign, digits
// with an optional point and exponent) times 0.1. false when the line does not start with a
// number, or the value does not fit a float.
bool DecodeTenths(std::string_view line, float* value);

}  // namespace multilog
