// An in-memory variable table for the filling tests and the fuzz target.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "webgate/template_fill.h"

namespace webgate {

struct FakeVariable {
  std::string name;
  int type = 2;
  float value = 0;
  std::string text;
  int result = 1;
};

class FakeVariables : public VariableSource {
 public:
  explicit FakeVariables(std::vector<FakeVariable> vars) : vars_(std::move(vars)) {}
  int Search(std::string_view name) override {
    for (size_t i = 0; i < vars_.size(); ++i)
      if (vars_[i].name == name) return static_cast<int>(i);
    return -1;
  }
  int Type(int index) override { return vars_[index].type; }
  int ReadNumber(int index, float* value) override {
    *value = vars_[index].value;
    return vars_[index].result;
  }
  std::string ReadText(int index, size_t room) override { return vars_[index].text.substr(0, room - 1); }
  // Dates show as "d<seconds>" and times as "14:35:12" (or the time set below).
  bool LocalDateTime(int64_t seconds, std::string* date, std::string* time) override {
    *date = "d" + std::to_string(seconds);
    *time = timeText;
    return true;
  }
  std::string timeText = "14:35:12";

 private:
  std::vector<FakeVariable> vars_;
};

}  // namespace webgate
