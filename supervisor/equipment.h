// The equipment table: 128 slots, each empty or holding one equipment, and the map from local
// variable indexes to the slot whose mirror they are.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gateway/link.h"
#include "supervisor/settings.h"

namespace supervisor {

struct EquipmentSlot {
  std::string computer;   // without leading backslashes
  std::string directory;  // UNC path of its installation (guarded by the table lock)
  int session = 0;        // the equipment's variable-manager session, 0 = none
  std::string prefix;
  std::unique_ptr<gateway::Link> pipe;  // null while disconnected (guarded by the pipe lock)
  std::vector<std::string> names;       // mirrored names
  std::vector<int> mirrors;             // local mirror index of each name, -1 while none
  int command = -1;                     // the "%sCommand" variable
  bool listed = false;
  int failures = 0;
  uint64_t serial = 0;  // tells a slot apart from a later one of the same number

  // The index in names of a record's name (case-insensitive, whole name), -1 when not listed.
  int NameIndex(const std::string& name) const;
  void IndexNames();
  std::unordered_map<std::string, int> byName;  // folded name -> index in names
};

// The default installation directory "\\%s\D\Quorrel3".
std::string DefaultDirectory(const std::string& computer);

class EquipmentTable {
 public:
  EquipmentSlot* operator[](int i) const { return slots_[size_t(i)].get(); }
  // The slot holding that computer (case-insensitive), -1 when none.
  int Find(const std::string& computer) const;
  int FirstFree() const;
  // Puts a new equipment into slot i (which must be free) and gives it.
  EquipmentSlot* Put(int i, std::unique_ptr<EquipmentSlot> slot);
  void Remove(int i) { slots_[size_t(i)].reset(); }
  int Count() const;

 private:
  std::array<std::unique_ptr<EquipmentSlot>, kMaxEquipment> slots_;
  uint64_t serials_ = 0;
};

// For every local variable, the slot whose mirror it is (-1: none). Read by the message loop
// while the poll thread changes it, so each entry is atomic.
class MirrorMap {
 public:
  explicit MirrorMap(int size);
  int operator[](int index) const;
  void Set(int index, int slot);
  void Clear(int index) { Set(index, -1); }
  int Size() const { return size_; }

 private:
  int size_;
  std::unique_ptr<std::atomic<int16_t>[]> map_;
};

}  // namespace supervisor
