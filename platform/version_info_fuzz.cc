// Feeds arbitrary bytes to the version block reader as an executable's image: whatever the
// bytes, it must answer (a block or none) without reading outside them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::ParseVersionInfo(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
