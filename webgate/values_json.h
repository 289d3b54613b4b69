// values.qrl: the values a live page asks for, as JSON.
//
//   values.qrl?names=Temper_V,0001.Humid_V,Nom_Essai
//   {"time":1766672000.125,"values":[{"name":"Temper_V","type":2,"valid":true,"value":21.5},
//    {"name":"0001.Humid_V","exists":false},{"name":"Nom_Essai","type":3,"valid":true,"text":"E1"}]}
//
// time is this PC's clock in seconds since 1970; "value" is null for a number that is not finite
// (JSON has none). Names are URL-decoded (%XX and '+', as UTF-8) and separated by ','.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "webgate/variable_reading.h"

namespace webgate {

// At most this many names are answered; the rest of the list is ignored.
inline constexpr size_t kMaxRequestedNames = 100;

// The cp1252 names of the "names" parameter of the query string of REQUEST_URI. A name that is
// not valid UTF-8, has no cp1252 form or is longer than a variable name can be is given as ""
// (answered as not existing, never as another variable).
std::vector<std::string> RequestedNames(std::string_view requestUri);

// A JSON string literal of the cp1252 text: UTF-8, with '"', '\', control characters and
// '<', '>', '&' (so the answer is also safe inside a page) as \u escapes.
std::string JsonString(std::string_view cp1252);

// `requested` gives the names as asked for; `vars` the readings in the same order.
std::string ValuesJson(const std::vector<std::string>& requested,
                       const std::vector<VariableReading>& vars, double unixTime);

}  // namespace webgate
