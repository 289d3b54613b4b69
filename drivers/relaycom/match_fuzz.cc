// A channel's parameter text and a reply as they come from outside: the first line is the
// parameter text, the rest the reply.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drivers/relaycom/relay_match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t eol = input.find('\n');
  std::string_view params = input.substr(0, eol);
  std::string_view reply = eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1);
  auto p = relaycom::ParseRelayParams(params);
  if (!p) return 0;
  if (p->request.size() > relaycom::kMaxRequest || p->pattern.find("%%") == std::string::npos) std::abort();
  auto v = relaycom::MatchReply(reply, p->pattern);
  if (v && !std::isfinite(*v)) std::abort();
  return 0;
}
