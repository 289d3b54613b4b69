#include "drivers/emul232/chanmgr_store.h"

#include <vector>

#include "chanmgr/chanmgr.h"

namespace emul232 {
namespace {

// 1 valid, 2 in error; 3 (gone while held) and 0 (no variable) give nothing.
bool Gave(int result) { return result == kValid || result == kInError; }

}  // namespace

int ChanmgrStore::Create(const char* name) { return CreateV(name, kTypeNumeric, false); }
int ChanmgrStore::Open(const char* name) { return OpenV(name); }
void ChanmgrStore::Close(int id) { CloseV(id, true); }

bool ChanmgrStore::ReadFloat(int id, float* value) { return Gave(GetV(id, value, 0)); }

bool ChanmgrStore::ReadText(int id, int size, std::string* text) {
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  if (!Gave(GetV(id, buffer.data(), size))) return false;
  *text = buffer.data();
  return true;
}

bool ChanmgrStore::Write(int id, float value, bool notify, float second, int32_t time) {
  return SetV(id, &value, notify, second, time);
}

bool ChanmgrStore::WriteText(int id, const std::string& text) { return SetV(id, text.c_str(), true, 0, 0); }

float ChanmgrStore::RemainTime(int id) { return GetRemainTimeV(id); }
float ChanmgrStore::Slope(int id) { return GetPenteV(id); }
int ChanmgrStore::RampState(int id) { return GetStateV(id); }

}  // namespace emul232
