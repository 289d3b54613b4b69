// Placeholder bodies: every call gives its failure value until the shared table lands.
#include "chanmgr/chanmgr.h"

int OpenV(const char*) { return kErrNoTable; }
int SearchV(const char*) { return kErrNoTable; }
int OpenVn(int) { return kErrNoTable; }
int CreateV(const char*, int, bool) { return kErrNoTable; }
bool CloseV(int, bool) { return false; }
int GetTypeV(int) { return kErrNoTable; }
const char* GetNameV(int) { return ""; }
int GetV(int, void*, int) { return 0; }
bool SetV(int, const void*, bool, float, int32_t) { return false; }
bool DirectSetV(int, const float*, bool) { return false; }
bool DSetVF(int, float) { return false; }
int GetVCS(int, float*, float*, uint32_t*, uint32_t*) { return 0; }
float GetPenteV(int) { return 0; }
float GetRemainTimeV(int) { return 0; }
int GetStateV(int) { return -1; }
bool SetVNotify(int, bool, const uint32_t*) { return false; }
bool DisableAutoNotify(int, const uint32_t*) { return false; }
bool LockV(int, bool) { return false; }
bool IsModuleCreateVar(int) { return false; }
bool SetErrorV(int, int) { return false; }
bool SetFlagsVoie(int, uint16_t) { return false; }
bool SetFlags(uint32_t) { return false; }
bool NewParamsV(int) { return false; }
const char* GetNewParamsV(int) { return ""; }
bool AcquitParamsV(int) { return false; }
int GetIdModule() { return -1; }
const char* GetModuleName(int) { return ""; }
bool SetIdThreadMsg(uint32_t) { return false; }
bool SetNumSession(int) { return false; }
bool SetEtatLoad(bool) { return false; }
bool TestForFreeMyself() { return false; }
int FreeVar() { return -1; }
char* GetEventString(int, char* buffer) {
  if (buffer) buffer[0] = 0;
  return buffer;
}
void SetErrMess(const char*) {}
void SetError(const char*, bool) {}
void SetExceptionError(const ExceptionRecord*) {}
void AddJournal(int, const char*, bool) {}
const char* GetPath(int) { return ""; }
const char* GetLang() { return "FR"; }
int GetLangLCID() { return 1036; }
const char* GetAppName() { return "Quorrel"; }
int GetSession() { return 1; }
int GetMAXVAR() { return 0; }
bool Access() { return false; }
void Release() {}
VarRecord* GetPtrVar() { return nullptr; }
int CreateManagedV(const char*, int) { return kErrNoTable; }
bool RemoveV(int) { return false; }
bool RenameV(int, const char*) { return false; }
bool PostParamsV(int, const char*) { return false; }
bool ReleaseModule(int) { return false; }
bool PostModuleMessage(int, uint32_t) { return false; }
bool GetModuleInfo(int, ModuleInfo*) { return false; }
bool GetVarInfo(int, VarInfo*) { return false; }
const char* GetJournalPath() { return ""; }
