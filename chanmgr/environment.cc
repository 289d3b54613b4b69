// Events, environment and direct table access.
#include <cstdio>
#include <cstring>

#include "chanmgr/chanmgr.h"
#include "chanmgr/lock.h"
#include "chanmgr/settings.h"
#include "chanmgr/table.h"
#include "platform/instance.h"
#include "platform/shared_memory.h"

using namespace chanmgr;

namespace {

const SharedSettings& Env() {
  Table* t = Current();
  return t ? t->header->settings : FallbackSettings();
}

}  // namespace

char* GetEventString(int n, char* buffer) {
  if (!buffer) return buffer;
  if (n == 500 || n == 501 || n == 100) {
    std::snprintf(buffer, 40, "chanmgr.event%d", n);
  } else {
    buffer[0] = 0;
  }
  return buffer;
}

const char* GetPath(int typePath) {
  for (int i = 0; i < 4; ++i) {
    if (kPathKinds[i] == typePath) return Env().paths[i];
  }
  return "";
}

const char* GetLang() { return Env().language; }
int GetLangLCID() { return Env().lcid; }
const char* GetAppName() { return Env().appName; }
int GetSession() { return Env().session; }

int GetMAXVAR() {
  Table* t = Current();
  return t ? t->maxVar : 0;
}

bool Access() {
  Table* t = Current();
  return t && LockTable(*t);
}

void Release() {
  Table* t = CurrentIfAttached();
  if (t) UnlockTable(*t);
}

VarRecord* GetPtrVar() {
  Table* t = Current();
  return t ? t->rows : nullptr;
}

const char* GetJournalPath() {
  Table* t = Current();
  return t ? t->header->settings.journal : "";
}

const char* GetTableProblem() {
  static thread_local std::string text;
  text.clear();
  if (Current()) return "";
  text = plat::SharedMemoryProblem(TableObjectName());
  if (text.empty()) text = "no variable manager runs for the instance " + plat::InstanceName();
  return text.c_str();
}
