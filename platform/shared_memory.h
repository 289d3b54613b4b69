// Shared-memory objects of the instance (named by ShmName), for programs that keep state in
// memory shared between processes (the variable table). Objects are owner-only: one made by
// another user, or readable or writable by anyone else, is never mapped nor removed, so that no
// other local user can plant or read the state every program of the instance works on.
//
// An instance may instead be shared with one group, the instance group named by QR_GROUP (say
// "quorrel", which the web server's user joins to serve the pages): objects are then made in
// that group with mode 0660, and another member's object in that group, with no right for
// others, is used like our own. Every member is trusted like the owner; nobody else is.
// Without QR_GROUP a group object is refused, as before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

struct SharedMapping {
  void* addr = nullptr;
  size_t size = 0;  // the whole object
  int64_t owner = -1;  // the user who made it (another member of the instance group's, maybe)
  explicit operator bool() const { return addr != nullptr; }
};

// Maps the whole existing object `name` when it is ours, owner-only (or in the instance group)
// and at least minSize bytes; otherwise (absent, foreign, too small) an empty mapping.
SharedMapping OpenSharedMemory(const std::string& name, size_t minSize);

// Makes the new zero-filled object `name` of size bytes, owner-only (or in the instance group
// with mode 0660), and maps it; empty with
// *error saying why when it cannot (the name exists, another user's object has it, no room).
SharedMapping CreateSharedMemory(const std::string& name, size_t size, std::string* error);

void UnmapSharedMemory(SharedMapping& map);

// Why OpenSharedMemory(name) gives nothing, for messages: the object's owner, group and mode
// against this process's user and the instance group; "" when it is absent or may be used.
std::string SharedMemoryProblem(const std::string& name);

// The process pid that made map's object still runs: our process, or when the object is another
// member's, a process of that member (which we may not signal).
bool MakerRuns(const SharedMapping& map, int pid);

// The name of a shared-memory object of the machine rather than of one instance:
// "/qr-machine.<object>" (only [A-Za-z0-9_.-] of object kept). For state that stands for
// hardware, which every instance of the machine sees alike (a simulated I/O card); still
// owner-only, so it is shared by the processes of one user.
std::string MachineShmName(const std::string& object);

// Removes the name of an object of ours; another user's object is left alone.
void RemoveSharedMemory(const std::string& name);

// A lock held by at most one process of the instance at a time, whatever the runtime folder
// each process uses (it lives with the instance's shared-memory objects). Held until the object
// is destroyed (which removes it) or the process ends; the holder's pid is kept for refusal
// messages. With machineWide, the lock is one of the machine (MachineShmName), not of the instance.
class InstanceSingleton {
 public:
  explicit InstanceSingleton(const std::string& what, bool machineWide = false);
  ~InstanceSingleton();
  InstanceSingleton(const InstanceSingleton&) = delete;
  InstanceSingleton& operator=(const InstanceSingleton&) = delete;

  bool Held() const { return fd_ >= 0; }
  // When not held: the pid of the process that holds it (0 when unknown), or the reason.
  int HolderPid() const { return holder_; }
  const std::string& Error() const { return error_; }

 private:
  std::string name_;
  int fd_ = -1;
  int holder_ = 0;
  std::string error_;
};

}  // namespace plat
