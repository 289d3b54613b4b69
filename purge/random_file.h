// The small file interface the recording code reads and writes through, so that the layout,
// the purge decisions and the record compaction run on memory buffers in tests and in the fuzz
// target, and on real files through the one POSIX implementation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace purge {

class RandomFile {
 public:
  virtual ~RandomFile() = default;
  // Current size in bytes, -1 on failure.
  virtual int64_t Size() = 0;
  // Exactly n bytes at offset, or false (a short read is a failure).
  virtual bool ReadAt(int64_t offset, void* buf, size_t n) = 0;
  virtual bool WriteAt(int64_t offset, const void* buf, size_t n) = 0;
  virtual bool Truncate(int64_t size) = 0;
  // Makes sure the file can grow to size without running out of space half-way.
  virtual bool Reserve(int64_t size) = 0;
  // Makes what was written durable.
  virtual bool Sync() = 0;
};

// A file held in memory. Reads past the end fail; writes past the end grow it.
class MemoryFile : public RandomFile {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  MemoryFile(const uint8_t* data, size_t size) : bytes_(data, data + size) {}

  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  bool ReadAt(int64_t offset, void* buf, size_t n) override;
  bool WriteAt(int64_t offset, const void* buf, size_t n) override;
  bool Truncate(int64_t size) override;
  bool Reserve(int64_t) override { return true; }
  bool Sync() override { return true; }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace purge
