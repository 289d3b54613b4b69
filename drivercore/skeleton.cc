#include "drivercore/skeleton.h"


#include <atomic>
#include <cstdio>
#include <string>

#include "chanmgr/chanmgr.h"
#include "drivercore/channel_table.h"
#include "drivercore/command_line.h"
#include "drivercore/driver_threads.h"
#include "platform/clock.h"
#include "platform/crash_filter.h"
#include "platform/instance.h"
#include "platform/named_event.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace drv {
namespace {

void ReportCrash(const plat::CrashRecord& r) {
  ExceptionRecord e{r.signal, r.faultAddress, r.backtrace};
  SetExceptionError(&e);
}

void Quit() { EndProcess(0); }

bool ReadDebugMode() {
  int id = SearchV("_DebugMode_");
  if (id < 0) return false;
  float value = 0;
  GetV(id, &value, 0);
  return value != 0;
}

}  // namespace

// Process-wide state of one running driver; it lives as long as the process.
class Skeleton {
 public:
  explicit Skeleton(Driver& driver) : driver_(driver), table_(GetMAXVAR()) {}

  int Run(int argc, char** argv) {
    plat::SetCurrentThreadPriority(plat::ThreadPriority::TimeCritical);
    char eventName[40] = {};
    plat::NamedEvent cycle = plat::NamedEvent::Open(GetEventString(500, eventName));
    if (!cycle.Valid()) {
      std::fprintf(stderr, "%s: no variable manager runs for instance \"%s\" (start chanmgrd first)\n",
                   plat::ModuleBaseName().c_str(), plat::InstanceName().c_str());
      return Fail();
    }
    driver_.sessionIndex_ = ComputeSessionIndex();
    driver_.sessionSuffix_ = SessionSuffix(driver_.sessionIndex_);
    driver_.debugMode_ = ReadDebugMode();
    DriverArguments args = ParseDriverArguments(argc, argv);
    if (!driver_.OpenDevice(&args.parameter)) return Fail();
    PublishModuleVariable(args.parameter);
    SetFlags(driver_.Settings().moduleFlags | 2);
    if (!StartMessageThread()) return Fail();
    if (!table_.RegisterChannels(driver_, args.onlyList, driver_.SessionSuffix(), &messageThread_))
      return Fail();
    driver_.channels_.store(&table_, std::memory_order_release);
    SetNumSession(driver_.sessionIndex_);
    SetEtatLoad(true);
    if (WatchdogOn()) StartWatchdog();
    CycleLoop(cycle);
    SetError("the variable manager ended", true);  // the cycle event closed with it
    return Fail();
  }

 private:
  bool WatchdogOn() {
    return std::atomic_ref<bool>(driver_.Settings().watchdogEnabled).load(std::memory_order_relaxed);
  }

  void PublishModuleVariable(const std::string& parameter) {
    std::string name = ModuleVariableName(driver_.sessionIndex_);
    int id = CreateV(name.c_str(), kTypeText, false);
    if (id >= 0) SetV(id, parameter.c_str(), true, 0, 0);
  }

  bool StartMessageThread() {
    messageThread_ = plat::StartThread(
        [this] {
          plat::PrepareThreadForCrashFilter();
          RunMessageLoop(driver_, table_, &Quit);
        },
        plat::ThreadPriority::TimeCritical);
    threadsStarted_ = messageThread_ != 0;
    if (threadsStarted_) SetIdThreadMsg(messageThread_);
    return threadsStarted_;
  }

  void StartWatchdog() {
    lastCycle_.store(plat::timeGetTime(), std::memory_order_relaxed);
    plat::StartThread(
        [this] {
          plat::PrepareThreadForCrashFilter();
          if (WatchCycles(plat::SystemClock(), driver_.Settings().watchdogEnabled, lastCycle_)) {
            SetError("Driver Timing error", true);
            EndProcess(1);
          }
        },
        plat::ThreadPriority::TimeCritical);
  }

  void CycleLoop(plat::NamedEvent& cycle) {
    const bool selfRelease = !(driver_.Settings().moduleFlags & 2);
    while (cycle.Wait(plat::kInfinite) == plat::WaitResult::Signaled) {
      if (WatchdogOn()) lastCycle_.store(plat::timeGetTime(), std::memory_order_relaxed);
      if (selfRelease && TestForFreeMyself()) {
        driver_.CloseDevice();
        EndProcess(0);
      }
      table_.RunCycle(driver_);
    }
  }

  int Fail() {
    SetEtatLoad(false);
    if (threadsStarted_) EndProcess(1);
    return 1;
  }

  Driver& driver_;
  ChannelTable table_;
  uint32_t messageThread_ = 0;
  bool threadsStarted_ = false;
  std::atomic<uint32_t> lastCycle_{0};
};

namespace {

void PrintHelp(const char* program, const char* forms) {
  std::printf(
      "Usage: %s [PARAMETER][&only:NAME,NAME...]\n"
      "A driver of the variable manager: it publishes its channels as variables and runs one\n"
      "acquisition cycle each time the instance's cycle event comes.\n"
      "  PARAMETER     the driver's settings, e.g. a port settings text COM2:9600,N,8,1;\n"
      "                an argument that begins with /session means none\n"
      "  &only:NAMES   only these channels get a variable (names separated by commas, case ignored)\n"
      "Environment: QR_INSTANCE the instance (default \"default\"); QR_COM<n> the device of COMn\n"
      "(QR_COM3=/dev/ttyUSB0, or none); QR_PORTMAP the port map file (/etc/quorrel/ports.ini).\n"
      "Exit codes: 0 told to quit or released; 1 start-up failure, no cycle for more than 6 s, or\n"
      "the variable manager ended; 128 + n a crash by signal n.\n",
      program);
  if (forms) std::printf("Parameter forms of this driver:\n%s", forms);
}

}  // namespace

int DriverMain(Driver& driver, int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    PrintHelp(argv[0], driver.ParameterForms());
    return 0;
  }
  InstallDriverCrashFilter();
  auto* skeleton = new Skeleton(driver);  // never freed: the helper threads use it to the end
  return skeleton->Run(argc, argv);
}

int Driver::ChannelVariable(int channel) const {
  const ChannelTable* table = channels_.load(std::memory_order_acquire);
  return table ? table->ChannelVar(channel) : -1;
}

bool AsksForHelp(int argc, char** argv) {
  if (argc < 2) return false;
  std::string a = argv[1];
  return a == "--help" || a == "-h" || a == "/?";
}

int ComputeSessionIndex() {
  ModuleInfo self;
  return GetModuleInfo(GetIdModule(), &self) ? self.session : 0;
}

bool InstallDriverCrashFilter() { return plat::InstallCrashFilter(&ReportCrash); }

void EndProcess(int code) { plat::ExitProcess(code); }

}  // namespace drv
