#include "gateway/linknet/mirror.h"

#include <string>
#include <vector>

#include "gateway/gateway.h"
#include "gateway/linknet/linknet.h"
#include "platform/codepage.h"

namespace linknet {

namespace {

bool SharedFlag(int index) { return index >= 0 && index < GetMAXVAR() && GetPtrVar()[index].shared != 0; }

void WriteSharedValue(int index, const VarRecord& rec) {
  if (SharedFlag(index) && gateway::RecordValueDiffers(index, rec)) gateway::WriteRecordValue(index, rec);
}

}  // namespace

void Mirror::RegisterShared() {
  std::vector<int> shared;
  if (Access()) {
    const VarRecord* rows = GetPtrVar();
    for (int i = 0, n = GetMAXVAR(); i < n; ++i)
      if (rows[i].name[0] && rows[i].shared) shared.push_back(i);
    Release();
  }
  for (int i : shared) {
    OpenVn(i);
    SetVNotify(i, true, nullptr);
    DisableAutoNotify(i, nullptr);
  }
}

void Mirror::ApplyList(const VarRecord& rec) {
  std::string name = gateway::FieldName(rec.name);
  if (name.empty() || name[0] == '~') return;
  int index = CreateV(name.c_str(), rec.type, false);
  if (IsCommandName(name.c_str())) {
    if (index >= 0) LockV(index, false);
    return;
  }
  if (index >= 0) {
    gateway::CopyRecordIn(index, rec, &notifyThread_, true);
    return;
  }
  WriteSharedValue(SearchV(name.c_str()), rec);
}

void Mirror::ApplyChange(const VarRecord& rec) {
  std::string name = gateway::FieldName(rec.name);
  bool removed = rec.transportFlags & gateway::kFlagRemoved;
  bool renamed = rec.transportFlags & gateway::kFlagRenamed;
  int index = SearchV(name.c_str());
  if (index < 0 && renamed) {
    index = SearchV(gateway::FieldName(rec.formerName).c_str());
  } else if (index < 0 && !removed && !name.empty() && name[0] != '~') {
    // A variable that went away is not made again here.
    index = CreateV(name.c_str(), rec.type, false);
  }
  if (index < 0) return;
  if (!IsModuleCreateVar(index)) {
    WriteSharedValue(index, rec);
    return;
  }
  if (removed) {
    CloseV(index, true);
    return;
  }
  if (IsCommandName(name.c_str())) {
    LockV(index, false);
    return;
  }
  // A renamed mirror follows through the manager, so that its name index stays right.
  if (renamed && !plat::Cp1252EqualNoCase(GetNameV(index), name)) RenameV(index, name.c_str());
  gateway::CopyRecordIn(index, rec, &notifyThread_, true);
}

}  // namespace linknet
