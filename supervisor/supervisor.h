// The supervisor's process-wide state and its work: the equipment table, discovery (scan
// thread), mirroring (poll thread), the message loop's dispatch and the equipment commands.
//
// Locks: the table lock guards creating and deleting slots and a slot's installation directory;
// the pipe lock guards every exchange on any pipe and a slot's pipe itself. When both are
// needed the table lock comes first. Only the poll thread deletes slots, so it reads its slots
// without the table lock; every other thread reads a slot under the table lock and copies what
// it needs before a long operation.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gateway/link.h"
#include "platform/clock.h"
#include "platform/thread_queue.h"
#include "supervisor/browse.h"
#include "supervisor/desktop.h"
#include "supervisor/equipment.h"
#include "supervisor/settings.h"

namespace supervisor {

constexpr uint32_t kScanPeriodMs = 20000;
// The reply buffer of its list exchanges (a longer list header fails the exchange).
constexpr size_t kListReplyBuffer = 260;
constexpr int kFailureLimit = 3;
// The message loop's answer for a message that does not end the process.
constexpr int kKeepRunning = -1;

struct Dependencies {
  gateway::Connector* connector;
  Browser* browser;
  Desktop* desktop;
  plat::Clock* clock;
};

// What the message window gives back on OK.
struct MessageInput {
  std::string text;
  bool broadcast = false;
};

class Supervisor {
 public:
  Supervisor(Settings settings, Dependencies deps);
  ~Supervisor();
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

  // Start-up: the main thread (receiver of notifications), then the static slots with their
  // command variables, then "WarningMsg", "NetworkScan", "NetChoixProg" and the own name.
  void Start(uint32_t mainThread);
  // The message loop's variables: "CloseAll" and "CloseAllQrl2", notification of the three
  // control variables to the calling thread.
  void OpenLoopVariables();

  // Discovery.
  void ScanNetwork();
  [[noreturn]] void ScanThread();
  // One network tick of the poll thread.
  void PollTick();
  bool FetchEquipmentList(int slot);
  int PollEquipment(int slot);
  void DisconnectEquipment(int slot);
  // Connects a computer ("\\PC12" or "PC12") to slot, or to a new slot when slot is -1.
  void ConnectEquipment(const std::string& remoteName, int slot);
  // Finds the installation directory of the equipment in slot (computer and session copied).
  void LocateEquipmentDir(const std::string& computer, int session, int slot, uint64_t serial);

  // One message of the loop: kKeepRunning, or the process's exit code.
  int Dispatch(const plat::Msg& m);
  void ForwardChange(int slot, int index);

  // Commands.
  void RunEquipmentCommand(int slot, int command);
  bool LaunchProgram(const std::string& commandLine, const std::string& workingDir);
  void SendWarningMessage(int target, const std::string& text);  // target -1: all connected
  bool SelectEquipmentProgram(int slot, const std::string& name);
  void ProgramSelection();

  // Test and program hooks.
  std::function<bool(const std::string& caption, MessageInput* out)> askMessage;
  std::function<void(const std::string& text, const std::string& caption)> errorBox;

  // Read access for tests and the program.
  EquipmentTable& Table() { return table_; }
  const MirrorMap& Map() const { return map_; }
  const Settings& Config() const { return settings_; }
  std::mutex& TableLock() { return tableLock_; }
  std::mutex& PipeLock() { return pipeLock_; }
  int SessionCounter() const { return sessionCounter_; }
  void SetSessionCounter(int n) { sessionCounter_ = n; }
  const std::string& OwnName() const { return ownName_; }
  int CloseAllIndex() const { return closeAll_; }
  // The installation directory and computer of a slot, copied under the table lock.
  bool CopySlot(int slot, std::string* computer, std::string* directory, std::string* prefix);
  bool Connected(int slot);

 private:
  void AddStaticSlot(const StaticEquipment& e);
  void CreateCommandVariable(EquipmentSlot& s, bool markDisconnected);
  int AddDynamicSlot(const std::string& computer, std::unique_ptr<gateway::Link> pipe);
  // Opens the gateway pipe of an equipment; journals why it cannot, once per change of cause.
  std::unique_ptr<gateway::Link> OpenEquipment(const std::string& computer);
  void EnumerateContainer(const NetResource& container, int depth);
  void ApplyListRecord(int slotNo, EquipmentSlot& s, const VarRecord& r);
  void ApplyChangeRecord(int slotNo, EquipmentSlot& s, const VarRecord& r);
  void RelayWarning(const EquipmentSlot& s, const VarRecord& r);
  void CloseMirror(EquipmentSlot& s, size_t name);
  void PollSlot(int slotNo, EquipmentSlot& s);
  void StartLocate(int slotNo, const EquipmentSlot& s);
  void CloseEquipmentWindows();
  void ShowDashboard(int slot);
  std::string LocalPath(const std::string& unc) const { return settings_.shares.ToLocal(unc); }
  bool SendOnSlot(int slot, const std::string& request);

  Settings settings_;
  Dependencies deps_;
  EquipmentTable table_;
  MirrorMap map_;
  std::mutex tableLock_, pipeLock_;
  uint32_t mainThread_ = 0;
  int warningMsg_ = -1, networkScan_ = -1, netChoixProg_ = -1, closeAll_ = -1, closeAllQrl2_ = -1;
  std::string ownName_;
  std::atomic<int> sessionCounter_{0};
  uint32_t ticks_ = 0;
  std::atomic<int> locating_{0};
  std::mutex openErrorsLock_;
  std::map<std::string, plat::PipeError> openErrors_;  // computers that could not be opened
};

}  // namespace supervisor
