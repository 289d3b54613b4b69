// The writes a request asks for in its query string (the part of REQUEST_URI after '?').
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace webgate {

struct QueryWrite {
  std::string name;  // exactly as received: names are not URL-decoded
  float value;
};

// Pairs are separated by '&'; each is a name, '=' and a value. The walk ends at the first pair
// without '='. A value that is not wholly a finite number within float range (empty, "25,5",
// "12abc", "nan") gives no write, so a half-read or empty form field never becomes a set point
// of 0 or of a value cut short; the pairs after it still count. The whole query is read,
// whatever its length.
std::vector<QueryWrite> ParseQueryWrites(std::string_view requestUri);

}  // namespace webgate
