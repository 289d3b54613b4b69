// Internal helpers of the posix backend for the instance's shared-memory objects: owner-only
// objects, cross-process futex waits, instance-wide lock files and process liveness.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::posix {

// A mapping of one shared-memory object of the instance (MAP_SHARED, read-write).
struct ShmMap {
  void* addr = nullptr;
  size_t size = 0;
  ino_t ino = 0;  // identifies the object behind the name when it was mapped
};

// Maps the existing object `name` (a ShmName) when it is ours, owner-only and at least size
// bytes; otherwise (absent, foreign, half made) returns an empty map.
ShmMap OpenShm(const std::string& name, size_t size);
// Makes a new zero-filled object `name` of size bytes (fails if the name exists) and maps it.
ShmMap CreateShm(const std::string& name, size_t size);
void UnmapShm(ShmMap& map);
// True when `name` still names the object of map (it was not removed or replaced meanwhile).
bool NamesObject(const std::string& name, const ShmMap& map);

// Holds an exclusive flock on RuntimeDir()/<file> for its lifetime; serialises the create and
// remove steps of an object kind across the processes of the instance.
class InstanceLock {
 public:
  explicit InstanceLock(const std::string& file);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  int fd_;
};

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// Waits while *word == expected, at most timeoutMs (kWaitForever: no limit). Shared futex: the
// word may sit in memory mapped by several processes. Returns early on wake-up or signal.
void FutexWait(std::atomic<uint32_t>* word, uint32_t expected, uint32_t timeoutMs);
void FutexWakeAll(std::atomic<uint32_t>* word);
void FutexWakeOne(std::atomic<uint32_t>* word);

// The start time of process pid (clock ticks since boot, /proc/<pid>/stat field 22), or 0 when
// there is no such process. A pid and its start time name one process even after pid reuse.
uint64_t ProcessStartTime(pid_t pid);

// Milliseconds of CLOCK_MONOTONIC, 64-bit (no wrap) for the backend's own deadlines.
uint64_t MonotonicMs();

}  // namespace plat::posix
