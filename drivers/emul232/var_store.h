// The variable manager as the emulation uses it, so that the request logic runs against a table
// of its own in unit tests. ChanmgrStore (chanmgr_store.h) is the real one.
#pragma once
#include <cstdint>
#include <string>

namespace emul232 {

class VarStore {
 public:
  virtual ~VarStore() = default;
  // CreateV(name, 2, false): a numeric variable of our own; negative when it cannot be made.
  virtual int Create(const char* name) = 0;
  // OpenV(name); negative when there is none.
  virtual int Open(const char* name) = 0;
  // CloseV(id, true).
  virtual void Close(int id) = 0;
  // GetV(id, &value, 0): true when the variable gave a value (valid or in error).
  virtual bool ReadFloat(int id, float* value) = 0;
  // GetV(id, text, size): the text cut to size - 1 characters.
  virtual bool ReadText(int id, int size, std::string* text) = 0;
  // SetV(id, &value, notify, second, time): a plain write with time 0, else a ramp from value to
  // second within time seconds.
  virtual bool Write(int id, float value, bool notify, float second, int32_t time) = 0;
  // SetV(id, text, true, 0, 0).
  virtual bool WriteText(int id, const std::string& text) = 0;
  // GetRemainTimeV, GetPenteV (per minute), GetStateV (1 while a ramp runs).
  virtual float RemainTime(int id) = 0;
  virtual float Slope(int id) = 0;
  virtual int RampState(int id) = 0;
};

}  // namespace emul232
