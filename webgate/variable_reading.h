// One variable as the machine-readable answers (values.qrl, metrics.qrl) give it, and the name
// split of a supervisor's mirror.
#pragma once
#include <string>
#include <string_view>

namespace webgate {

struct VariableReading {
  std::string name;   // cp1252, as the table holds it
  int type = 0;       // 1 on/off, 2 numeric, 3 text; 0 when the variable does not exist
  int result = 0;     // GetV's result: 1 valid, 2 in error
  float number = 0;   // types 1 and 2
  std::string text;   // type 3
};

// A supervisor names the mirror of an equipment's variable PREFIX.NAME, the prefix being four
// characters; a shorter prefix leaves no dot, so such mirrors cannot be told from local names.
struct MirrorName {
  std::string_view equipment;  // empty for a variable that is not a mirror
  std::string_view name;       // the name without the prefix
};
MirrorName SplitMirrorName(std::string_view name);

// The shortest text that reads back as the same float ("21.5", "1e+30"); nullopt-like "" for a
// value that is not finite.
std::string ShortestNumber(float value);

}  // namespace webgate
