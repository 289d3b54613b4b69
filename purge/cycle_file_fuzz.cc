// Feeds arbitrary bytes to the recording reader as a file, then purges that file in memory:
// no input may crash it or make it read outside the file.
#include <cstdint>

#include "purge/cycle_file.h"
#include "purge/purge_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  purge::MemoryFile f(data, size);
  if (!purge::IsCycleFile(f)) return 0;
  int32_t h;
  std::array<uint8_t, purge::kHeaderSize> header;
  purge::CycleFile c;
  int64_t end;
  if (purge::ReadHeaderAt(f, h, header) && purge::ReadCycleFile(f, h, c, end))
    (void)purge::SerializeCycleFile(c);
  purge::PurgeOpenFile(f);
  return 0;
}
