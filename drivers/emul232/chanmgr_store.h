// VarStore on the variable manager of the instance.
#pragma once
#include "drivers/emul232/var_store.h"

namespace emul232 {

class ChanmgrStore : public VarStore {
 public:
  int Create(const char* name) override;
  int Open(const char* name) override;
  void Close(int id) override;
  bool ReadFloat(int id, float* value) override;
  bool ReadText(int id, int size, std::string* text) override;
  bool Write(int id, float value, bool notify, float second, int32_t time) override;
  bool WriteText(int id, const std::string& text) override;
  float RemainTime(int id) override;
  float Slope(int id) override;
  int RampState(int id) override;
};

}  // namespace emul232
