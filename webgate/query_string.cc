#include "webgate/query_string.h"

#include "platform/number_text.h"

namespace webgate {

std::vector<QueryWrite> ParseQueryWrites(std::string_view uri) {
  std::vector<QueryWrite> writes;
  size_t question = uri.find('?');
  if (question == std::string_view::npos) return writes;
  std::string_view rest = uri.substr(question + 1);
  while (true) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) break;
    if (auto v = plat::ParseFiniteFloat(pair.substr(eq + 1))) {
      writes.push_back({std::string(pair.substr(0, eq)), *v});
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return writes;
}

}  // namespace webgate
