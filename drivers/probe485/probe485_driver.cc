#include "drivers/probe485/probe485_driver.h"

#include <cstdio>
#include <string>

#include "chanmgr/chanmgr.h"
#include "drivercore/skeleton.h"
#include "drivers/probe485/com_bus_line.h"
#include "drivers/probe485/probe_window.h"
#include "platform/crash_filter.h"
#include "platform/instance.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace probe485 {
namespace {

class ManagerSink : public VariableSink {
 public:
  void Write(int variable, float value) override { SetV(variable, &value, true, 0, 0); }
  void PutInError(int variable) override { SetErrorV(variable, kInError); }
};

int OpenOrCreate(const std::string& name) {
  if (name.empty()) return -1;
  int id = OpenV(name.c_str());
  if (id < 0) id = CreateV(name.c_str(), kTypeNumeric, false);
  if (id < 0) {
    // Not fatal: the probe's other measurement still works.
    std::string text = "CreateV \"" + name + "\"";
    AddJournal(1, text.c_str(), true);
    return -1;
  }
  SetErrorV(id, kInError);
  return id;
}

// What the process keeps for its two threads; it lives until the process ends.
struct Driver {
  explicit Driver(const ProbeConfig& config)
      : line(config.bus, [this](bool opened) { ReportOpening(opened); }),
        network(config.bus, OpenProbeVariables(config.probes), line, sink, plat::SystemClock()) {}

  void ReportOpening(bool opened) {
    if (comOpenVariable < 0) return;
    float value = opened ? 1.0f : 0.0f;
    SetV(comOpenVariable, &value, true, 0, 0);
  }

  ManagerSink sink;
  ComBusLine line;
  ProbeNetwork network;
  int comOpenVariable = -1;
};

[[noreturn]] void MessageThread(Driver& d) {
  plat::PrepareThreadForCrashFilter();
  SetIdThreadMsg(plat::GetCurrentThreadId());
  for (;;) {
    plat::Sleep(kMessagePollMs);
    if (GetMAXVAR() == 0) {  // the variable manager has ended: nothing left to publish to
      SetError("the variable manager ended", true);
      d.network.CloseForQuit(200);
      drv::EndProcess(1);
    }
    plat::Msg msg{};
    if (!plat::PeekMessage(&msg, true)) continue;
    if (msg.message == kMsgQuit) {
      d.network.CloseForQuit(200);
      drv::EndProcess(0);
    }
    if (msg.message == kMsgShow) ShowProbeWindow(d.network.Counters());
  }
}

void PrintHelp(const char* program) {
  std::printf(
      "Usage: %s\n"
      "The RS-485 probe bus driver: up to 32 humidity and temperature probes on one COM port,\n"
      "polled one after the other (request \"SEND nn\"), each published as two numeric variables.\n"
      "It takes no argument: the driver files' folder of the variable manager (GetPath(7)) holds\n"
      "QR_Probe485.ini, written with its defaults when missing:\n"
      "  [Config]  Mode = COM2:19200,N,8,1   the port settings (COMn: and a definition)\n"
      "            Max_Erreurs = 3           failed queries before a probe's variables are in error\n"
      "            Base_Acq_Time = 3         s between two queries of a working probe\n"
      "            Retry_Time = 30           s between two queries of a probe in error\n"
      "            Idle_Time = 50            ms after each query and between its 3 attempts\n"
      "            ReadIntervalTimeout = 50  ms between two characters: the end of an answer\n"
      "            ReadTotalTimeoutConstant = 400   ms for a whole answer\n"
      "  [Data]    L0=0,T0,H0 ... L31        address,temperature name,humidity name (an empty\n"
      "                                      name: no variable); the list ends at the first gap\n"
      "P485_COMOPEN (P485_COMOPEN1 for a second instance) is 1 while the port opens.\n"
      "Environment: QR_INSTANCE the instance (default \"default\"); QR_COM<n> the device of COMn\n"
      "(QR_COM2=/dev/ttyUSB0, or none); QR_PORTMAP the port map file (/etc/quorrel/ports.ini).\n"
      "Exit codes: 0 told to quit; 1 no variable manager, or it ended; 128 + n a crash by\n"
      "signal n.\n",
      program);
}

}  // namespace

std::string ComOpenName(int sessionIndex) {
  std::string name = "P485_COMOPEN";
  if (sessionIndex != 0) name += std::to_string(sessionIndex);
  return name;
}

std::vector<ProbeEntry> OpenProbeVariables(const std::vector<ProbeLine>& lines) {
  std::vector<ProbeEntry> probes;
  for (const ProbeLine& l : lines) {
    ProbeEntry p;
    p.address = l.address;
    p.temperatureName = l.temperatureName;
    p.humidityName = l.humidityName;
    p.temperatureVariable = OpenOrCreate(l.temperatureName);
    p.humidityVariable = OpenOrCreate(l.humidityName);
    probes.push_back(p);
  }
  return probes;
}

int Probe485Main(int argc, char** argv) {
  if (drv::AsksForHelp(argc, argv)) {
    PrintHelp(argv[0]);
    return 0;
  }
  drv::InstallDriverCrashFilter();
  if (GetMAXVAR() == 0) {
    std::fprintf(stderr, "%s: no variable manager runs for instance \"%s\" (start chanmgrd first)\n",
                 plat::ModuleBaseName().c_str(), plat::InstanceName().c_str());
    return 1;
  }
  const int session = drv::ComputeSessionIndex();
  FreeVar();
  const std::string path = std::string(GetPath(7)) + kConfigFileName;
  if (!EnsureConfigFile(path)) AddJournal(1, ("Probe485: cannot write " + path).c_str(), true);
  auto* d = new Driver(ReadConfig(path));  // never freed: both threads use it to the end
  SetFlags(3);
  SetEtatLoad(true);
  if (!plat::StartThread([d] { MessageThread(*d); })) {
    std::fprintf(stderr, "Probe485: cannot start the message thread\n");
    return 1;
  }
  int comOpen = CreateV(ComOpenName(session).c_str(), kTypeNumeric, false);
  if (comOpen >= 0) {
    float closed = 0.0f;
    SetV(comOpen, &closed, true, 0, 0);
  }
  d->comOpenVariable = comOpen;
  d->network.Run();
}

}  // namespace probe485
