// Internal helpers of the posix backend for the instance's shared-memory objects: owner-only
// objects, cross-process futex waits, instance-wide lock files and process liveness.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::posix {

// Who may use the instance's objects. Owner-only by default. When QR_GROUP names a group (the
// instance group, say "quorrel"), objects are made in that group with mode 0660, and an object
// of another user is used when it is in that group with no right for others: every member of
// the group (the suite's user, the web server's user) is trusted like the owner. Nobody else's.
struct ObjectPolicy {
  bool shared = false;  // QR_GROUP is set
  gid_t group = 0;      // its id, when known
  std::string error;    // QR_GROUP names no group
};
ObjectPolicy InstancePolicy();
// The object behind st may be used under the policy.
bool Trusted(const struct stat& st);
// Gives a new object the policy's group and mode; false (errno set) when it cannot.
bool ApplyPolicy(int fd);
// Why the object behind st cannot be used, for messages: its owner, group and mode against this
// user and the policy (for an object the policy trusts: this user cannot open it, not being in
// its group).
std::string Untrusted(const struct stat& st);

// A mapping of one shared-memory object of the instance (MAP_SHARED, read-write).
struct ShmMap {
  void* addr = nullptr;
  size_t size = 0;
  ino_t ino = 0;  // identifies the object behind the name when it was mapped
};

// Maps the existing object `name` (a ShmName) when it is trusted (Trusted) and at least size
// bytes; otherwise (absent, foreign, half made) returns an empty map.
ShmMap OpenShm(const std::string& name, size_t size);
// Makes a new zero-filled object `name` of size bytes (fails if the name exists) and maps it;
// owner-only, or in the instance group (ApplyPolicy).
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
