// A variable table in memory behind the server's table interface, for tests and the fuzz target:
// the same rows the variable manager keeps, without shared memory or other processes.
#pragma once
#include <string>
#include <vector>

#include "gateway/server_session.h"

namespace gateway_testing {

class MemoryTable : public gateway::VarTable {
 public:
  explicit MemoryTable(int rows) : rows_(size_t(rows)) {}

  // Puts a variable in row index (type 1, 2 or 3) with a value, as a create does.
  void Put(int index, const char* name, int type, float value);
  void PutText(int index, const char* name, const char* text);
  float Value(int index) const;
  std::string Text(int index) const;
  // What a remove or a rename does to the row: the row is cleared (or its name changes) and
  // every pipe instance's bit is set.
  void Remove(int index);
  void Rename(int index, const char* name);
  VarRecord& Row(int index) { return rows_[size_t(index)]; }
  int writes = 0;
  bool gone = false;  // the table lock cannot be taken, as when its manager has ended

  int Rows() override { return int(rows_.size()); }
  bool Lock() override { return !gone; }
  void Unlock() override {}
  VarRecord* Table() override { return rows_.data(); }
  int Open(const char* name) override;
  void Close(int) override {}
  int Type(int index) override { return rows_[size_t(index)].type; }
  bool SetNumeric(int index, float value, uint8_t flag, float second, int32_t difference) override;
  bool SetText(int index, const char* text) override;
  int Session() override { return 2; }

 private:
  std::vector<VarRecord> rows_;
};

}  // namespace gateway_testing
