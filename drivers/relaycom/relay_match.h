// The reply patterns of the relay's channels: a pattern is the expected reply with "%%" where
// the number stands, '?' for any one character, and a leading '*' to look for the text that
// follows it anywhere in the reply ("*TEMP %%" finds "TEMP 18.2" in "01 TEMP 18.2").
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace relaycom {

constexpr size_t kMaxRequest = 79;
constexpr size_t kMaxPattern = 79;

// The number the reply holds where the pattern says, nullopt when it does not match. Before
// "%%" every pattern character must equal the reply's at the same place (or be '?'); after it
// the pattern's end is compared with the reply's end. The number is a decimal float read from
// the text after the prefix; 0 counts as a number only when that text, past spaces and signs,
// begins with '0'.
std::optional<float> MatchReply(std::string_view reply, std::string_view pattern);

struct RelayParams {
  std::string request;
  std::string pattern;
};

// "REQUEST\\PATTERN": the request before the first two backslashes in a row, the pattern after
// them; nullopt without them, without "%%" in the pattern, or when either is too long.
std::optional<RelayParams> ParseRelayParams(std::string_view text);

}  // namespace relaycom
