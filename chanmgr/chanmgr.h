// The variable manager: one table of named variables per instance, in shared memory, used by
// every program of the suite at once. Programs call these functions directly on the shared table;
// a read or write never waits for chanmgrd. chanmgrd creates the table and the events, signals the
// events, advances ramps and sweeps the modules of dead processes.
//
// Rules that hold for every call below:
// - Nothing here throws. Bad input (unknown index, name too long, unknown type, ...) gives the
//   failure value that the declaration names: a negative index, false, 0, or "" for texts.
// - A variable index runs from 0 to GetMAXVAR() - 1; it is the row of the table.
// - Names: 1 to 24 bytes of cp1252, no control characters. They compare without case, with the
//   cp1252 folding (A-Z, the accented capitals, Š, Œ, Ž, Ÿ), so "ConsCuve" and "Conscuve" are one
//   variable. Look-up goes through a hash index (constant time).
// - Modules: a process becomes a module on its first call, named after its program file (without
//   folder and extension, at most 39 characters). Ids run from 0 to 47. When the 48 are taken by
//   live processes the process works without a module: it reads and writes, but CreateV and
//   SetVNotify fail (nothing could clean up after it) and OpenV records no hold. A module whose
//   process ended is swept by chanmgrd (and at once when a process of the same name starts),
//   with its holds, its subscriptions and the variables it created.
// - Holding: CreateV, OpenV and OpenVn give the calling module a hold on the variable; CloseV
//   gives one back. SearchV gives none. A variable goes away when its creator closes it with
//   CloseV(index, true), when its creator's process ends, or by RemoveV. A module that still holds
//   a variable that went away reads result 3 from GetV; the row is not reused until every hold
//   is given back (or its holder's process ended). A variable that goes away or changes its name
//   gets every gateway pipe instance's bit in row byte 368 (removed) or 369 (name changed).
// - Texts returned as const char* point into storage of the calling thread, valid until its next
//   call of the same function.
// - When chanmgrd ends, its table closes: every call of a process that used it fails from then on
//   (the indexes it holds belong to that table). A process that starts later attaches to the
//   table of the manager then running.
// - The table lock (Access/Release) is a robust process-shared mutex: a process killed while it
//   holds it does not hang the others, and the half-done change it was making is undone by the
//   next process that takes the lock.
#pragma once
#include <cstddef>
#include <cstdint>

// Variable types (ETypeV). On/off and numeric variables hold a 4-byte float; a text variable a
// NUL-terminated cp1252 text of at most 179 characters. Calls take the type as an int so that
// CreateV(name, 3, false) reads as the programs write it.
enum ETypeV : int32_t { kTypeOnOff = 1, kTypeNumeric = 2, kTypeText = 3 };

// Error state of a variable (EResult): 1 valid, 2 in error. A new variable is valid; SetV makes
// a variable valid again.
enum EResult : int32_t { kValid = 1, kInError = 2 };

// Negative results of the index-giving calls, so that tools can say why.
enum VarError : int32_t {
  kErrNoTable = -1,   // no variable manager runs for this instance
  kErrBadName = -2,   // empty, longer than 24 characters, or holds a control character
  kErrBadType = -3,   // not 1, 2 or 3
  kErrExists = -4,    // CreateV: the name is taken
  kErrFull = -5,      // CreateV: every row is in use
  kErrNoModule = -6,  // CreateV: the process could not become a module
  kErrNotFound = -7,  // OpenV, SearchV, OpenVn: no such variable
};

// Messages the variable manager posts to a module's thread (SetIdThreadMsg, SetVNotify).
constexpr uint32_t kMsgQuit = 1025;    // WM_USER + 1: the module is told to end
constexpr uint32_t kMsgChange = 1026;  // WM_USER + 2: wParam the index, lParam the float bits
constexpr uint32_t kMsgShow = 1028;    // WM_USER + 4: show the module's window

constexpr int kMaxModules = 48;
constexpr int kMaxNameLength = 24;
constexpr int kMaxTextLength = 179;
constexpr int kMaxParamsLength = 399;
// Subscriptions per variable (distinct threads); SetVNotify fails beyond.
constexpr int kMaxSubscribers = 16;
// The gateway server has six pipe instances; bit i of row bytes 368/369 belongs to instance i.
constexpr uint8_t kAllPipeInstances = 0x3F;
// SetFlagsVoie: the variable is shared with the gateways (row byte 341 non-zero).
constexpr uint16_t kFlagShared = 0x0001;
// Creator of the variables made by the operator (chanctl create): the manager itself.
constexpr int kManagerModule = 255;

// One row of the table, exactly as the gateway sends it (372 bytes, byte order of the PC).
// Bytes 50-366 outside the local blocks and words travel with the record; the local blocks are
// kept zero by the manager (a gateway client clears them), word B is the row's local generation
// (a gateway client keeps its own) and word A a copy of it. Everything else that is local
// (creator, holds, subscribers, parameters, lock) lives in side tables of the shared memory.
#pragma pack(push, 1)
struct VarRecord {
  char name[25];            // 0: NUL-terminated; empty marks a free row
  char formerName[25];      // 25: the name before the last rename
  int32_t type;             // 50: ETypeV; 0 in a free row
  uint8_t state;            // 54: EResult
  uint8_t rampFlags;        // 55: bit 0 ramp running, bit 1 the ramp notifies
  uint32_t rampDurationMs;  // 56: whole duration of the running ramp
  int32_t receiverMark;     // 60: 1 when a gateway copied the row in, 0 after a write here
  uint8_t receiverByte;     // 64: 1 after a write here, 0 when a gateway copied the row in
  char value[180];          // 65: float in the first 4 bytes, or the text; rest zero
  uint8_t local1[48];       // 245: local block 1 (zero)
  uint8_t local2[48];       // 293: local block 2 (zero)
  uint8_t shared;           // 341: SetFlagsVoie low byte; non-zero: shared with the gateways
  uint8_t flagsHigh;        // 342: SetFlagsVoie high byte
  uint32_t wordA;           // 343: copy of word B
  uint32_t wordB;           // 347: the row's local generation (counts its allocations)
  float rampStart;          // 351: value at the start of the running ramp
  float rampTarget;         // 355: value at its end
  uint64_t rampStartMs;     // 359: its start, ms since 1970 (wall clock, so it means the same
                            //      on another PC of the site)
  uint8_t transportFlags;   // 367: set by the gateway server in its replies
  uint8_t removedBits;      // 368: one bit per gateway pipe instance
  uint8_t renamedBits;      // 369: one bit per gateway pipe instance
  uint8_t reserved[2];      // 370
};
#pragma pack(pop)

static_assert(sizeof(VarRecord) == 372);
static_assert(offsetof(VarRecord, name) == 0);
static_assert(offsetof(VarRecord, formerName) == 25);
static_assert(offsetof(VarRecord, type) == 50);
static_assert(offsetof(VarRecord, state) == 54);
static_assert(offsetof(VarRecord, receiverMark) == 60);
static_assert(offsetof(VarRecord, receiverByte) == 64);
static_assert(offsetof(VarRecord, value) == 65);
static_assert(offsetof(VarRecord, local1) == 245);
static_assert(offsetof(VarRecord, local2) == 293);
static_assert(offsetof(VarRecord, shared) == 341);
static_assert(offsetof(VarRecord, flagsHigh) == 342);
static_assert(offsetof(VarRecord, wordA) == 343);
static_assert(offsetof(VarRecord, wordB) == 347);
static_assert(offsetof(VarRecord, rampStart) == 351);
static_assert(offsetof(VarRecord, rampStartMs) + sizeof(uint64_t) == 367);
static_assert(offsetof(VarRecord, transportFlags) == 367);
static_assert(offsetof(VarRecord, removedBits) == 368);
static_assert(offsetof(VarRecord, renamedBits) == 369);

// The crash filter's record, as SetExceptionError takes it.
struct ExceptionRecord {
  int signal;             // the signal (or exception code) that ended the process
  uintptr_t address;      // fault address, 0 when none
  const char* backtrace;  // text, may be null
};

// ---- Names ------------------------------------------------------------------------------------

// Index of the variable of that name, with a hold for the calling module; its value and state
// are left as they are. kErrNotFound (or another VarError) when there is none.
int OpenV(const char* name);

// Index of the variable of that name, without a hold (a pure look-up); negative when none.
int SearchV(const char* name);

// The same index when row `index` holds a variable, with a hold; negative otherwise.
int OpenVn(int index);

// Creates a variable of type 1, 2 or 3 and gives its index, with a hold; the caller's module is
// its creator. A new variable is valid (state 1) and holds 0.0 or the empty text. `shared` true
// gives it the shared flag at once (as SetFlagsVoie(index, kFlagShared)); the programs pass false.
// Negative (VarError) when the name is taken or bad, the type unknown, the table full, or the
// process has no module.
int CreateV(const char* name, int type, bool shared);

// Gives back one hold of the calling module. When `dropIfCreator` is true and the caller created
// the variable, the variable goes away (the row is freed once no other module holds it). With
// false a creator keeps its variable. false for an index the caller does not hold.
bool CloseV(int index, bool dropIfCreator);

// The variable's ETypeV, or a negative value for a row without variable.
int GetTypeV(int index);

// The variable's name, or "" for a row without variable.
const char* GetNameV(int index);

// ---- Values -----------------------------------------------------------------------------------

// Reads the value. For on/off and numeric variables `size` 0 or 4 (or more) reads the 4-byte float
// into buffer; a smaller non-zero size fails. For a text variable, size 0 means 4 bytes; the text is
// cut to size - 1 characters and always ends with a NUL. Result: 1 valid, 2 in error, 3 the
// variable went away while the caller still holds it (buffer untouched), 0 bad index, free row or
// null buffer.
int GetV(int index, void* buffer, int size);

// SearchV, GetTypeV and GetV at one look (one lock), for a reader of many names at once (a web
// page): the index as SearchV gives it, *type as GetTypeV and *result as GetV(index, buffer,
// size) give them, all of the same moment; *type negative and *result 0 when there is no such
// variable. Null pointers are skipped (a null buffer reads no value).
int SearchReadV(const char* name, int* type, void* buffer, int size, int* result);

// Writes a value and makes the variable valid. Text variables take a NUL-terminated text (cut to
// 179 characters); the other types a 4-byte float at `value`; a null `value` writes 0 or "".
// With `time` > 0 (seconds) a numeric write starts a ramp: the value is `*value` now and moves in
// a straight line to `second` within `time` seconds, advanced by chanmgrd at its fast tick, which
// then also notifies when `notify` is set; `time` <= 0 is a plain write and stops a running ramp
// (a step to T is SetV(i, &T, true, T, 0)). `notify` true posts 1026 to every subscriber (a
// non-zero integer counts as true, as the gateway passes it); the messages of two writes arrive
// in the order of the writes. false for a bad index, a locked
// variable (LockV), or a variable that went away.
bool SetV(int index, const void* value, bool notify, float second, int32_t time);

// Writes a float into an on/off or numeric variable (stops a ramp), as SetV(index, value,
// notify, 0, 0); false for a text variable, a null value, a bad index or a locked variable.
bool DirectSetV(int index, const float* value, bool notify);

// DirectSetV with the value passed by value and notification on.
bool DSetVF(int index, float value);

// The value and ramp of a numeric variable in the form the gateway sends: *value the current
// value, *second the ramp's target, *time1 the current time and *time2 the ramp's end, in whole
// seconds since 1970 (time2 - time1 is the remaining time, rounded up). Without a running ramp
// *second is the value and both times are 0. Result 1, or 0 (nothing written) for a bad index or
// a text variable. Null pointers are skipped.
int GetVCS(int index, float* value, float* second, uint32_t* time1, uint32_t* time2);

// Slope of the running ramp in units per minute; 0 without ramp or for a bad index.
float GetPenteV(int index);

// Seconds left of the running ramp; 0 without ramp or for a bad index.
float GetRemainTimeV(int index);

// 1 while a ramp runs, 0 otherwise, negative for a bad index.
int GetStateV(int index);

// ---- Notification -----------------------------------------------------------------------------

// Subscribes (`on` true) or unsubscribes the thread *threadId (null: the calling thread) to the
// variable's changes: each notifying write posts 1026 to it, wParam the index, lParam the float's
// bits (0 for a text). A thread that subscribes itself gets its message queue at once, so that
// no change is lost before its first GetMessage. The subscription of a thread that has ended
// is dropped. false for a bad index, no module, or kMaxSubscribers live threads subscribed.
bool SetVNotify(int index, bool on, const uint32_t* threadId);

// The subscription of thread *threadId (null: the calling thread) on the variable no longer gets
// the writes made by its own module. false when there is no such subscription.
bool DisableAutoNotify(int index, const uint32_t* threadId);

// `writable` false locks the variable: every write through SetV, DirectSetV and DSetVF fails until
// LockV(index, true). The lock is local (it does not travel with the record). false: bad index.
bool LockV(int index, bool writable);

// true when the calling module created the variable.
bool IsModuleCreateVar(int index);

// ---- States and flags -------------------------------------------------------------------------

// Sets the error state, 1 or 2 (no notification). false for another state or a bad index.
bool SetErrorV(int index, int state);

// Sets the variable's channel flags; kFlagShared (any bit of the low byte) shares it with the
// gateways (row byte 341). false for a bad index.
bool SetFlagsVoie(int index, uint16_t flags);

// Sets the calling module's flag word (drivers pass their flags OR 2). The manager stores and
// shows it; it gives the bits no meaning of its own. false without module.
bool SetFlags(uint32_t flags);

// true while parameters posted on the variable (PostParamsV) wait to be taken.
bool NewParamsV(int index);

// The waiting parameter text, or "" when none.
const char* GetNewParamsV(int index);

// The parameters are taken: NewParamsV answers false until new ones are posted. false when none
// were waiting, or when the waiting ones were posted after the calling thread last read this
// variable's parameters with GetNewParamsV (they stay waiting for its next look).
bool AcquitParamsV(int index);

// A counter that every PostParamsV of the instance moves on, read without the table lock: a
// driver need not look for new parameters on its variables while it has not moved (and nothing
// it saw is still waiting). 0 without table.
uint32_t GetParamsGeneration();

// ---- Modules ----------------------------------------------------------------------------------

// The calling process's module id (0-47), or -1 without module.
int GetIdModule();

// For a process that lives for one short job and never receives messages nor holds variables
// (a web request): called before its first call, it works on the table without taking a module
// entry, so that its end leaves the manager nothing to sweep. Its writes count as the manager's.
void UseTableWithoutModule();

// Name of module id, or "" for a free or bad id.
const char* GetModuleName(int id);

// The thread that receives 1025 and 1028 for the calling module. false without module.
bool SetIdThreadMsg(uint32_t threadId);

// The module's session index (shown by chanctl modules). Registration already gives each module
// the smallest index that no running module of the same name (case ignored) holds, under the
// table lock, so that instances started together never share one. false without module.
bool SetNumSession(int session);

// The module is loaded and running (true) or not. false without module.
bool SetEtatLoad(bool loaded);

// true once an operator released the module (ReleaseModule, chanctl release): the module is no
// longer needed and should end.
bool TestForFreeMyself();

// Drops what an earlier instance of the calling module left behind: the variables created by
// modules of the same name whose processes have ended, at once rather than at chanmgrd's next
// sweep. Gives the number of variables dropped, negative without table.
int FreeVar();

// ---- Events, reports, environment -------------------------------------------------------------

// Fills buffer (at least 40 bytes) with the name of event n (500 driver cycle, 501 network tick,
// 100 fast tick) for plat::NamedEvent::Open, and returns buffer; "" for another n.
char* GetEventString(int n, char* buffer);

// Journal lines: time, module name and id, kind, text (cp1252, one line; line breaks become
// spaces). SetErrMess, SetError and SetExceptionError also write the line on stderr.
// The reason a module could not start.
void SetErrMess(const char* text);
// A run-time error; `fatal` true when the module ends because of it.
void SetError(const char* text, bool fatal);
// The crash filter's report; safe to call from a signal handler (no lock, no allocation).
void SetExceptionError(const ExceptionRecord* record);
// A journal line of kind `level` (0 info, 1 warning, 2 debug, other values note); `echo` true
// also writes it on stderr.
void AddJournal(int level, const char* text, bool echo);

// Folder of kind 0 settings, 2 regulation, 3 test programs, 7 driver files, ending in '/'
// (chanmgrd's [Paths] settings); "" for another kind.
const char* GetPath(int typePath);

// Language code as configured ("FR" by default), its LCID (1036), the application name
// ("Quorrel"), the manager's session number (1). Without table: the same defaults.
const char* GetLang();
int GetLangLCID();
const char* GetAppName();
int GetSession();

// Number of rows of the table, 0 without table.
int GetMAXVAR();

// ---- Shared table -----------------------------------------------------------------------------

// Takes the table lock for direct row access (nests within a thread; every call above may be
// made while holding it). Waits while another process holds it; when that process died, repairs
// the table first. false without table.
bool Access();
// Gives the lock back (one level of nesting).
void Release();
// The first row; rows are GetMAXVAR() consecutive VarRecords. Null without table. Direct writes
// are the writer's own: the undo record covers only changes made through the calls above.
VarRecord* GetPtrVar();

// ---- Operator calls (chanctl) -----------------------------------------------------------------

// Creates a variable that belongs to the manager: no process's end removes it, only RemoveV.
int CreateManagedV(const char* name, int type);

// Makes the variable go away at once, whoever created or holds it. false: bad index.
bool RemoveV(int index);

// Renames the variable: the former name is kept in the row and the name-change bits are set.
// false for a bad index or new name, or a taken name.
bool RenameV(int index, const char* newName);

// Posts a parameter text (at most 399 characters) on the variable for its driver (NewParamsV);
// replaces parameters not yet taken. false for a bad index, a too long text or no room.
bool PostParamsV(int index, const char* text);

// Releases module id (TestForFreeMyself then gives true to it). false for a free id.
bool ReleaseModule(int id);

// Posts message (1025 quit, 1028 show) to the thread module id gave with SetIdThreadMsg.
// false when the module is free, gave no thread, or the post fails.
bool PostModuleMessage(int id, uint32_t message);

struct ModuleInfo {
  char name[40];
  int32_t pid;
  uint32_t flags;     // SetFlags
  int32_t session;    // SetNumSession
  uint32_t threadId;  // SetIdThreadMsg, 0 when none
  bool loaded;        // SetEtatLoad
  bool released;      // ReleaseModule
  int32_t created;    // variables it created
};
// Fills *out for module id; false for a free or bad id, or a module whose process ended.
bool GetModuleInfo(int id, ModuleInfo* out);

struct VarInfo {
  char name[25];
  int32_t type;
  int32_t state;    // EResult
  int32_t creator;  // module id, kManagerModule, or -1 when its creator ended
  int32_t holders;  // modules holding it
  int32_t subscribers;
  bool locked;
  bool ramping;
  bool paramsWaiting;
};
// Fills *out for row index; false for a row without variable.
bool GetVarInfo(int index, VarInfo* out);

// Path of the journal file ("" without table).
const char* GetJournalPath();

// Why this process cannot use the instance's table, for messages ("" when it can): no manager
// runs, or the table is another user's, or shared with a group this process is not in.
const char* GetTableProblem();
