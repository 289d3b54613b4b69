// The multi-sensor reference's answers: "Key=value" fields, "Tmoyen=23.40, Hmoyen=45.1, ..."
// (then CR LF). Channel i takes the value of answer key i; keys absent from an answer leave their
// values as they are, so that each of the three queries updates only its own values.
#pragma once
#include <array>
#include <span>
#include <string_view>

namespace tempcheck {

constexpr int kChannels = 20;

struct ChannelKey {
  const char* name;  // the channel's variable
  const char* key;   // searched in the answer, with its "="
};

extern const std::array<ChannelKey, kChannels> kChannelKeys;

// For each channel in order: the value after the first "=" from its key. It is taken when its
// number is not 0, or when it is a true zero: only zeros and points (at least one zero) up to the
// end of the answer. A zero followed by more text is how the reference shows a sensor it does not
// have ("T1=0.0, T2=21.5"), and is left out.
void DecodeKeys(std::string_view answer, std::span<float, kChannels> values);

}  // namespace tempcheck
