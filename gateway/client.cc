// The client operations on this PC's table.
#include <cmath>
#include <cstring>

#include "gateway/gateway.h"
#include "platform/codepage.h"

namespace gateway {

bool FormatSetRequest(int index, std::string* out, int skip) {
  out->clear();
  SetValue v;
  v.type = GetTypeV(index);
  v.name = GetNameV(index);
  if (v.type < 0 || v.name.empty()) return false;
  v.skip = skip;
  if (v.type == kTypeOnOff || v.type == kTypeNumeric) {
    uint32_t time1 = 0, time2 = 0;
    v.flag = GetVCS(index, &v.value, &v.second, &time1, &time2);
    v.ramping = time1 != 0;
    if (v.ramping) {
      v.difference = int32_t(time2 - time1);
    } else {
      v.flag = GetV(index, &v.value, 0) != 0 ? 1 : 0;
    }
  } else if (v.type == kTypeText) {
    char text[kMaxTextLength + 1] = "";
    GetV(index, text, sizeof text);
    v.text = text;
  }
  *out = FormatSetRequest(v);
  return true;
}

void CopyRecordIn(int index, const VarRecord& record, const uint32_t* notifyThread, bool withNames) {
  if (index < 0 || index >= GetMAXVAR() || !Access()) return;
  VarRecord& row = GetPtrVar()[index];
  uint32_t wordB = row.wordB;
  uint8_t kept[3] = {row.transportFlags, row.removedBits, row.renamedBits};
  // The names go in only when they are the row's own (in any case): a name that changes goes
  // through the manager's rename, which keeps its name index right.
  bool names = withNames && plat::Cp1252EqualNoCase(FieldName(row.name), FieldName(record.name));
  size_t from = names ? 0 : offsetof(VarRecord, type);
  std::memcpy(reinterpret_cast<char*>(&row) + from, reinterpret_cast<const char*>(&record) + from,
              kRecordSize - from);
  if (names) {
    row.name[24] = 0;
    row.formerName[24] = 0;
  }
  row.transportFlags = kept[0];
  row.removedBits = kept[1];
  row.renamedBits = kept[2];
  row.receiverMark = 1;
  row.receiverByte = 0;
  std::memset(row.local1, 0, sizeof row.local1);
  std::memset(row.local2, 0, sizeof row.local2);
  row.wordA = wordB;
  row.wordB = wordB;
  Release();
  if (notifyThread) SetVNotify(index, true, notifyThread);
}

bool RecordValueDiffers(int index, const VarRecord& record) {
  if (GetTypeV(index) == kTypeText) {
    char local[180] = "";
    GetV(index, local, sizeof local);
    return std::strncmp(local, record.value, 179) != 0;
  }
  float local = 0, remote = 0;
  GetV(index, &local, 0);
  std::memcpy(&remote, record.value, sizeof remote);
  return local != remote && !(std::isnan(local) && std::isnan(remote));
}

bool WriteRecordValue(int index, const VarRecord& record) {
  if (GetTypeV(index) == kTypeText) {
    char text[180];
    std::memcpy(text, record.value, 179);
    text[179] = 0;
    return SetV(index, text, true, 0, 0);
  }
  float remote = 0;
  std::memcpy(&remote, record.value, sizeof remote);
  return SetV(index, &remote, true, 0, 0);
}

}  // namespace gateway
