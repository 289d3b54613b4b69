// A variable table in memory for the emulator's unit tests and fuzz target: names without case,
// every write recorded, ramps given by the test, holds counted.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "drivers/emul232/var_store.h"
#include "platform/codepage.h"

namespace emul232::testing {

struct StoredVar {
  std::string name;
  bool text = false;
  float value = 0;
  std::string textValue;
  float remaining = 0, slope = 0;
  int rampState = 0;
  bool refuseWrites = false;
  int holds = 0;
  bool created = false;
};

struct WriteCall {
  std::string name;
  float value;
  bool notify;
  float second;
  int32_t time;
  bool operator==(const WriteCall&) const = default;
};

class MemoryStore : public VarStore {
 public:
  StoredVar& Add(const std::string& name, float value = 0) {
    vars_.push_back({name, false, value});
    return vars_.back();
  }
  StoredVar& AddText(const std::string& name, const std::string& text = "") {
    vars_.push_back({name, true, 0, text});
    return vars_.back();
  }
  // The variable of that name (without case), or null.
  StoredVar* Find(const std::string& name) {
    int id = IdOf(name);
    return id < 0 ? nullptr : &vars_[static_cast<size_t>(id)];
  }
  float Value(const std::string& name) { return Find(name) ? Find(name)->value : -9999; }
  std::string Text(const std::string& name) { return Find(name) ? Find(name)->textValue : "?"; }
  // Holds given out and not given back, over all variables but our own.
  int OpenHolds() const {
    int n = 0;
    for (const StoredVar& v : vars_) n += v.created ? 0 : v.holds;
    return n;
  }

  int Create(const char* name) override {
    if (IdOf(name) >= 0) return -4;
    vars_.push_back({name});
    vars_.back().created = true;
    vars_.back().holds = 1;
    return static_cast<int>(vars_.size() - 1);
  }
  int Open(const char* name) override {
    int id = IdOf(name);
    if (id >= 0) ++vars_[static_cast<size_t>(id)].holds;
    return id;
  }
  void Close(int id) override {
    if (Valid(id)) --vars_[static_cast<size_t>(id)].holds;
  }
  bool ReadFloat(int id, float* value) override {
    if (!Valid(id)) return false;
    *value = vars_[static_cast<size_t>(id)].value;
    return true;
  }
  bool ReadText(int id, int size, std::string* text) override {
    if (!Valid(id) || size <= 0) return false;
    *text = vars_[static_cast<size_t>(id)].textValue.substr(0, static_cast<size_t>(size - 1));
    return true;
  }
  bool Write(int id, float value, bool notify, float second, int32_t time) override {
    if (!Valid(id) || vars_[static_cast<size_t>(id)].refuseWrites) return false;
    StoredVar& v = vars_[static_cast<size_t>(id)];
    writes.push_back({v.name, value, notify, second, time});
    v.value = value;
    return true;
  }
  bool WriteText(int id, const std::string& text) override {
    if (!Valid(id) || vars_[static_cast<size_t>(id)].refuseWrites) return false;
    StoredVar& v = vars_[static_cast<size_t>(id)];
    textWrites.push_back({v.name, text});
    v.textValue = text.substr(0, 179);
    return true;
  }
  float RemainTime(int id) override { return Valid(id) ? vars_[static_cast<size_t>(id)].remaining : 0; }
  float Slope(int id) override { return Valid(id) ? vars_[static_cast<size_t>(id)].slope : 0; }
  int RampState(int id) override { return Valid(id) ? vars_[static_cast<size_t>(id)].rampState : -1; }

  std::vector<WriteCall> writes;
  std::vector<std::pair<std::string, std::string>> textWrites;

 private:
  bool Valid(int id) const { return id >= 0 && static_cast<size_t>(id) < vars_.size(); }
  int IdOf(const std::string& name) const {
    for (size_t i = 0; i < vars_.size(); ++i)
      if (plat::Cp1252EqualNoCase(vars_[i].name, name)) return static_cast<int>(i);
    return -1;
  }

  std::deque<StoredVar> vars_;  // references stay good as variables are added
};

}  // namespace emul232::testing
