#include "purge/random_file.h"

#include <cstring>

namespace purge {

bool MemoryFile::ReadAt(int64_t offset, void* buf, size_t n) {
  if (offset < 0 || static_cast<uint64_t>(offset) > bytes_.size() ||
      n > bytes_.size() - static_cast<size_t>(offset))
    return false;
  if (n > 0) std::memcpy(buf, bytes_.data() + offset, n);
  return true;
}

bool MemoryFile::WriteAt(int64_t offset, const void* buf, size_t n) {
  if (offset < 0) return false;
  const size_t end = static_cast<size_t>(offset) + n;
  if (end > bytes_.size()) bytes_.resize(end);
  if (n > 0) std::memcpy(bytes_.data() + offset, buf, n);
  return true;
}

bool MemoryFile::Truncate(int64_t size) {
  if (size < 0) return false;
  bytes_.resize(static_cast<size_t>(size));
  return true;
}

}  // namespace purge
