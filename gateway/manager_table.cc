// The server's table interface on this instance's variable manager.
#include "gateway/server_session.h"

namespace gateway {
namespace {

class Manager : public VarTable {
 public:
  int Rows() override {
    static const int rows = GetMAXVAR();
    return rows;
  }
  bool Lock() override { return Access(); }
  void Unlock() override { Release(); }
  VarRecord* Table() override { return GetPtrVar(); }
  int Open(const char* name) override { return OpenV(name); }
  void Close(int index) override { CloseV(index, true); }
  int Type(int index) override { return GetTypeV(index); }
  bool SetNumeric(int index, float value, uint8_t flag, float second, int32_t difference) override {
    return SetV(index, &value, flag != 0, second, difference);
  }
  bool SetText(int index, const char* text) override { return SetV(index, text, true, 0, 0); }
  int Session() override { return GetSession(); }
};

}  // namespace

VarTable& ManagerTable() {
  static Manager table;
  return table;
}

}  // namespace gateway
