// Channel parameter texts and board addresses as other programs post them: parsed, then a value
// scaled with whatever range they left, which must give a converter code.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drivers/anaout/board_address.h"
#include "drivers/anaout/output_range.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  anaout::OutputRange range{0, 5};
  anaout::ParseRange(text, &range);
  for (float v : {-1.0f, 0.0f, 2.5f, 1e30f}) {
    int code = anaout::ScaleToCode(v, range);
    if (code < 0 || code > anaout::kMaxCode) std::abort();
  }
  anaout::ParseHexAddress(&text);
  return 0;
}
