// Linkserv: serves this PC's variable table to other PCs on the gateway pipe, six clients at
// once, each on its own thread with its own snapshot of the table.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "chanmgr/chanmgr.h"
#include "gateway/admin.h"
#include "gateway/gateway.h"
#include "gateway/server_session.h"
#include "platform/clock.h"
#include "platform/instance.h"
#include "platform/named_event.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/thread_queue.h"

namespace {

std::atomic<int> gConnections{0};
int gConnexionsIndex = -1;

void PublishConnections(int count) {
  if (gConnexionsIndex < 0) return;
  float v = float(count);
  DirectSetV(gConnexionsIndex, &v, true);
}

// Serves one client until it leaves, breaks the protocol's framing or a write fails.
void Serve(plat::Pipe& pipe, int instance) {
  gateway::ServerSession conn(gateway::ManagerTable(), instance);
  char request[gateway::kMaxRequest];
  for (;;) {
    size_t got = 0;
    if (!pipe.Read(request, sizeof request, &got) || got == 0) return;
    gateway::Reply r = conn.Handle(request, got);
    if (r.tableGone) return;
    if (!r.answered) continue;
    // The header and the records leave in one write (the client reads two messages).
    plat::PipeMessage out[2];
    size_t n = 0;
    if (!r.header.empty()) out[n++] = {r.header.data(), r.header.size()};
    if (r.bodySize > 0) out[n++] = {r.body, r.bodySize};
    if (!pipe.WriteMessages(out, n)) return;
  }
}

void ConnectionThread(plat::PipeServer* server, int instance) {
  for (;;) {
    plat::Pipe pipe = server->Connect(instance);
    if (!pipe.Valid()) {
      plat::Sleep(100);
      continue;
    }
    PublishConnections(++gConnections);
    Serve(pipe, instance);
    PublishConnections(--gConnections);
    pipe.Close();
    plat::Sleep(100);
  }
}

// The manager's tick event fails once the manager has ended: the server then has nothing true to
// serve, and ends at once so that the pipe is free for the server of the next manager.
void WatchManager(plat::NamedEvent* tick) {
  while (tick->Wait() == plat::WaitResult::Signaled) {
  }
  SetError("Linkserv: the variable manager ended", true);
  plat::ExitProcess(1);
}

void WriteTestNetServ(bool up) {
  if (int test = OpenV("TestNetServ"); test >= 0) {
    float v = up ? 1.0f : 0.0f;
    SetV(test, &v, true, 0, 0);
    CloseV(test, true);
  }
}

[[noreturn]] void PipeNotCreated(const std::string& why) {
  WriteTestNetServ(false);
  std::string text = "Linkserv: the gateway pipe cannot be created: " + why;
  SetErrMess(text.c_str());
  plat::ExitProcess(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return gateway::AdminMain(argc, argv, gateway::AdminRole::Server);
  char eventName[64];
  static plat::NamedEvent tick;
  if (gateway::ManagerTable().Rows() > 0)  // the table size, read once at start
    tick = plat::NamedEvent::Open(GetEventString(501, eventName));
  if (!tick.Valid()) {
    std::fprintf(stderr, "Linkserv: no variable manager runs for instance \"%s\" (start chanmgrd first)\n",
                 plat::InstanceName().c_str());
    plat::ExitProcess(1);
  }
  static plat::InstanceSingleton single("Linkserv");
  if (!single.Held())
    PipeNotCreated(single.HolderPid() > 0
                       ? "another Linkserv runs (pid " + std::to_string(single.HolderPid()) + ")"
                       : single.Error());
  std::thread(WatchManager, &tick).detach();
  // "CloseAll" is watched from the start, so that a change made while the pipe is being set up
  // (say, right after "TestNetServ" shows the server up) is not missed.
  plat::EnsureMessageQueue();
  int closeAll = OpenV("CloseAll");
  if (closeAll >= 0) SetVNotify(closeAll, true, nullptr);
  gConnexionsIndex = OpenV("_Connexions_");
  if (gConnexionsIndex >= 0) {
    float zero = 0;
    SetV(gConnexionsIndex, &zero, true, 0, 0);
  }
  plat::PipeError err = plat::PipeError::None;
  std::string path = gateway::PipePath(".");
  std::unique_ptr<plat::PipeServer> server = plat::PipeServer::Create(path, gateway::kPipeInstances, &err);
  if (!server) PipeNotCreated(plat::PipeErrorText(err) + " (error " + std::to_string(int(err)) + ")");
  WriteTestNetServ(true);
  AddJournal(0, "Linkserv: gateway pipe VOXWIN ready", false);
  for (int i = 0; i < gateway::kPipeInstances; ++i) std::thread(ConnectionThread, server.get(), i).detach();
  if (closeAll < 0) {
    for (;;) plat::Sleep(3600 * 1000);  // the connection threads serve; an end ends the process
  }
  plat::Msg msg{};
  while (plat::GetMessage(&msg) > 0) {
    if (msg.message == kMsgChange && int(msg.wParam) == closeAll) break;
  }
  plat::ExitProcess(0);
}
