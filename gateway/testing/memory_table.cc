#include "gateway/testing/memory_table.h"

#include <strings.h>

#include <cstring>

namespace gateway_testing {

void MemoryTable::Put(int index, const char* name, int type, float value) {
  // As the manager creates a variable: the row's pending pipe bits stay, its generation moves on.
  VarRecord& r = rows_[size_t(index)];
  VarRecord kept = r;
  r = VarRecord{};
  r.removedBits = kept.removedBits;
  r.renamedBits = kept.renamedBits;
  r.wordA = r.wordB = kept.wordB + 1;
  std::strncpy(r.name, name, 24);
  r.type = type;
  r.state = 1;
  std::memcpy(r.value, &value, sizeof value);
}

void MemoryTable::PutText(int index, const char* name, const char* text) {
  Put(index, name, 3, 0);
  std::strncpy(rows_[size_t(index)].value, text, 179);
}

float MemoryTable::Value(int index) const {
  float v;
  std::memcpy(&v, rows_[size_t(index)].value, sizeof v);
  return v;
}

std::string MemoryTable::Text(int index) const {
  return std::string(rows_[size_t(index)].value, strnlen(rows_[size_t(index)].value, 179));
}

void MemoryTable::Remove(int index) {
  VarRecord& r = rows_[size_t(index)];
  r = VarRecord{};
  r.removedBits = kAllPipeInstances;  // a pending rename is no longer news
}

void MemoryTable::Rename(int index, const char* name) {
  VarRecord& r = rows_[size_t(index)];
  std::memcpy(r.formerName, r.name, sizeof r.name);
  std::memset(r.name, 0, sizeof r.name);
  std::strncpy(r.name, name, 24);
  r.renamedBits = kAllPipeInstances;
}

int MemoryTable::Open(const char* name) {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].name[0] && strncasecmp(rows_[i].name, name, 25) == 0) return int(i);
  return -1;
}

bool MemoryTable::SetNumeric(int index, float value, uint8_t, float, int32_t) {
  std::memcpy(rows_[size_t(index)].value, &value, sizeof value);
  rows_[size_t(index)].wordB++;
  ++writes;
  return true;
}

bool MemoryTable::SetText(int index, const char* text) {
  std::memset(rows_[size_t(index)].value, 0, 180);
  std::strncpy(rows_[size_t(index)].value, text, 179);
  rows_[size_t(index)].wordB++;
  ++writes;
  return true;
}

}  // namespace gateway_testing
