// Short readable labels for the table cases, so that ctest's test names say what each case is.
#pragma once
#include <ostream>
#include <string>
#include <string_view>

namespace webgate {

inline void PrintLabel(std::string_view text, std::ostream* os) {
  std::string label;
  for (char c : text.substr(0, 40)) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                c == '_' || c == '-' || c == '+';
    label += keep ? c : '_';
  }
  *os << label;
}

}  // namespace webgate
