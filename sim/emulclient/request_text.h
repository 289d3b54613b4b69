// A request as a user types it, into the bytes sent on the line: UTF-8 becomes cp1252, the
// escapes \r \n \t \\ and \xHH give those bytes, and a CR is added, except after a request that
// ends in a lone backslash (to send a partial line, or one without CR).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace emulclient {

// nullopt (with *error saying why) for a bad escape.
std::optional<std::string> RequestBytes(std::string_view typed, std::string* error);

}  // namespace emulclient
