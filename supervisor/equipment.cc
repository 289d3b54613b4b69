#include "supervisor/equipment.h"

#include "platform/codepage.h"

namespace supervisor {
namespace {

std::string Fold(const std::string& s) {
  std::string f = s;
  for (char& c : f) c = plat::Cp1252Upper(c);
  return f;
}

}  // namespace

void EquipmentSlot::IndexNames() {
  byName.clear();
  for (size_t i = 0; i < names.size(); ++i) byName.emplace(Fold(names[i]), int(i));
  mirrors.assign(names.size(), -1);
}

int EquipmentSlot::NameIndex(const std::string& name) const {
  auto it = byName.find(Fold(name));
  return it == byName.end() ? -1 : it->second;
}

std::string DefaultDirectory(const std::string& computer) { return "\\\\" + computer + "\\D\\Quorrel3"; }

int EquipmentTable::Find(const std::string& computer) const {
  for (int i = 0; i < kMaxEquipment; ++i)
    if (slots_[size_t(i)] && plat::Cp1252EqualNoCase(slots_[size_t(i)]->computer, computer)) return i;
  return -1;
}

int EquipmentTable::FirstFree() const {
  for (int i = 0; i < kMaxEquipment; ++i)
    if (!slots_[size_t(i)]) return i;
  return -1;
}

EquipmentSlot* EquipmentTable::Put(int i, std::unique_ptr<EquipmentSlot> slot) {
  slot->serial = ++serials_;
  slots_[size_t(i)] = std::move(slot);
  return slots_[size_t(i)].get();
}

int EquipmentTable::Count() const {
  int n = 0;
  for (const auto& s : slots_) n += s ? 1 : 0;
  return n;
}

MirrorMap::MirrorMap(int size) : size_(size < 0 ? 0 : size), map_(new std::atomic<int16_t>[size_t(size_)]) {
  for (int i = 0; i < size_; ++i) map_[size_t(i)] = -1;
}

int MirrorMap::operator[](int index) const {
  return index >= 0 && index < size_ ? map_[size_t(index)].load() : -1;
}

void MirrorMap::Set(int index, int slot) {
  if (index >= 0 && index < size_) map_[size_t(index)] = int16_t(slot);
}

}  // namespace supervisor
