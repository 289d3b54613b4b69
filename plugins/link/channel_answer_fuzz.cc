// The editor's answers are outside input: the whole-channel list and the key search.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugins/link/exchange_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  plugins::ChannelAnswer a = plugins::ParseChannelAnswer(text);
  if (a.timed < 0 || a.timed > 4 || (!a.valid && a.timed != 0)) __builtin_trap();
  (void)plugins::FindFloat(text, "val=");
  (void)plugins::FindLong(text, "duree=");
  (void)plugins::FindRest(text, "dureeprog=");
  return 0;
}
