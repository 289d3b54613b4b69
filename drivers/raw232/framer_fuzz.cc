// Bytes as they come off the line, in receives of varying sizes, through each framing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "drivers/raw232/framer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  raw232::Framing f{(data[0] & 1) != 0, (data[0] & 2) != 0, static_cast<int32_t>(data[1]) - 20};
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  raw232::Framer framer;
  while (!bytes.empty()) {
    uint32_t chunk = static_cast<uint8_t>(bytes[0]) % 40;  // 0: an empty pass
    uint32_t n = std::min({chunk, framer.RoomSize(), static_cast<uint32_t>(bytes.size())});
    std::memcpy(framer.Room(), bytes.data(), n);
    bytes.remove_prefix(std::max<uint32_t>(n, 1));
    raw232::PassOutcome out = framer.Took(n, f);
    if (out.publish && (out.publish->size() > raw232::Framer::kSize || out.publish->find('\0') != std::string::npos))
      std::abort();
    if (f.crlf && out.publish && out.publish->find_first_of("\r\n") != std::string::npos) std::abort();
  }
  return 0;
}
