// Inside the variable manager: the layout of the instance's shared-memory table and the
// process's attachment to it. One shared object holds, in this order: the header (settings,
// robust mutex, undo record, module table), the rows (VarRecord), their local side data
// (RowLocal), the name index and the parameter pool.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "chanmgr/chanmgr.h"
#include "platform/process_mutex.h"

namespace chanmgr {

constexpr uint32_t kMagic = 0x4D565251;  // "QRVM"
constexpr uint32_t kLayoutVersion = 7;
constexpr int kParamSlots = 512;
constexpr uint8_t kNoCreator = 0xFE;  // the creator ended; the row is going away

enum class TableState : uint32_t { Building = 0, Ready = 1, Closed = 2 };
enum class RowStatus : uint8_t { Free = 0, Live = 1, Gone = 2 };  // Gone: removed, still held

struct Subscriber {
  uint32_t threadId;  // 0: free entry
  uint8_t module;
  uint8_t noOwnWrites;
  uint8_t pad[2];
};

struct RowLocal {
  RowStatus status;
  uint8_t creator;  // module id, kManagerModule or kNoCreator
  uint8_t locked;
  uint8_t paramsNew;
  int32_t paramSlot;    // -1: none
  uint32_t paramsPost;  // the PostParamsV that posted the waiting parameters
  uint32_t nameHash;
  uint32_t generation;
  char folded[kMaxNameLength + 1];
  uint8_t subscribed;  // entries of subs in use, recounted with every change of them
  uint16_t holds[kMaxModules];
  Subscriber subs[kMaxSubscribers];
};

struct ModuleEntry {
  uint8_t used;
  uint8_t loaded;
  uint8_t released;
  uint8_t pad;
  int32_t pid;
  uint64_t startTime;  // process start time (clock ticks since boot), tells pid reuse apart
  uint32_t flags;
  int32_t session;
  uint32_t threadId;
  char name[40];
};

struct IndexSlot {
  int32_t row;  // -1: empty
  uint32_t hash;
};

struct ParamSlot {
  uint8_t used;
  char text[kMaxParamsLength + 1];
};

// The one change in progress under the lock: what it is about to modify, saved beforehand, so
// that the next owner can undo a change whose writer died half-way.
// kUndoRow saves a row's record and local data, kUndoRecord the record alone, kUndoNumber only
// what a numeric write touches (type to the value's first 4 bytes, and the ramp's data).
enum UndoParts : uint32_t { kUndoRow = 1, kUndoModule = 2, kUndoRecord = 4, kUndoNumber = 8 };
constexpr size_t kNumberHeadAt = offsetof(VarRecord, type);
constexpr size_t kNumberHeadSize = offsetof(VarRecord, value) + sizeof(float) - kNumberHeadAt;
constexpr size_t kRampAt = offsetof(VarRecord, rampStart);
constexpr size_t kRampSize = offsetof(VarRecord, transportFlags) - kRampAt;
struct Undo {
  std::atomic<uint32_t> parts;
  int32_t row;
  int32_t module;
  char numberHead[kNumberHeadSize];
  char ramp[kRampSize];
  VarRecord record;
  RowLocal local;
  ModuleEntry moduleEntry;
};

// The manager's settings as every process sees them.
struct SharedSettings {
  char paths[4][256];  // kinds 0, 2, 3, 7, each ending in '/'
  char language[16];
  int32_t lcid;
  char appName[64];
  int32_t session;
  char journal[256];
  uint32_t periods[3];  // events 500, 501, 100 in ms
};

struct Header {
  uint32_t magic;
  uint32_t version;
  std::atomic<uint32_t> state;
  int32_t maxVar;
  uint32_t indexMask;  // index size - 1 (a power of two)
  int32_t managerPid;
  uint64_t totalSize;
  uint64_t rowsOffset, localsOffset, indexOffset, paramsOffset, touchedOffset;
  int32_t freeRows;
  int32_t allocHint;
  uint32_t rampsRunning;               // a write started a ramp since the manager last found none
  uint32_t repairs;                    // times a process repaired the table after a dead lock owner
  uint32_t undone;                     // of those, the times a half-done change was undone
  std::atomic<uint32_t> paramsPosted;  // moves on with every PostParamsV (GetParamsGeneration)
  SharedSettings settings;
  alignas(64) plat::ProcessMutex mutex;
  alignas(64) Undo undo;
  ModuleEntry modules[kMaxModules];
};

// The attached table of this process.
struct Table {
  Header* header;
  VarRecord* rows;
  RowLocal* locals;
  IndexSlot* index;
  ParamSlot* params;
  int maxVar;
  // Per module, a bit per row it may have left a trace in (a hold, a subscription, a variable it
  // created): the sweep of an ended module visits those rows only. A bit is set before the
  // trace is made and cleared only when the module goes, so a set bit may be stale, never missing.
  uint64_t* touched;
  int touchedWords;  // per module
};

// Bytes needed for a table of maxVar rows, and the layout offsets it gets.
uint64_t LayoutTable(Header& h, int maxVar);

// Views a mapped table through its header.
Table ViewTable(Header* h);

// The table of this process's instance, attached (and the process made a module) on first use;
// null when no manager runs. Fast after the first call.
Table* Current();

// The calling process's module id, -1 without module.
int MyModule();

// The same without attaching (only atomic loads: usable in a signal handler).
Table* CurrentIfAttached();
int MyModuleIfAttached();

// chanmgrd itself uses the table without becoming a module.
void SetNoModule();

// Lets the process go over to a new table after its table closed (tests that start one manager
// after another); otherwise every call fails from then on.
void AllowReattach();

// The shared-memory object name of the table.
std::string TableObjectName();

// Local settings of this process when no table is there (same defaults as chanmgrd's).
const SharedSettings& FallbackSettings();

}  // namespace chanmgr
