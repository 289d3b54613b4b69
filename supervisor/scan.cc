// Discovery: the scan thread finds the equipment PCs and connects their gateway pipes.
#include <cstdio>

#include "chanmgr/chanmgr.h"
#include "platform/codepage.h"
#include "supervisor/supervisor.h"

namespace supervisor {
namespace {

// Containers may list each other in the settings; a walk deeper than this is a loop.
constexpr int kMaxDepth = 8;

bool IsComputer(const std::string& remoteName) { return remoteName.rfind("\\\\", 0) == 0; }

}  // namespace

void Supervisor::ScanThread() {
  for (;;) {
    ScanNetwork();
    deps_.clock->SleepMs(kScanPeriodMs);
  }
}

void Supervisor::ScanNetwork() {
  DSetVF(networkScan_, 1.0f);
  if (!settings_.dynamic) {
    for (int i = 0; i < kMaxEquipment; ++i) {
      std::string computer;
      if (!CopySlot(i, &computer, nullptr, nullptr)) break;
      if (!Connected(i)) ConnectEquipment("\\\\" + computer, i);
    }
  } else if (!settings_.groups.empty()) {
    for (const Group& g : settings_.groups) EnumerateContainer({g.name, g.provider, true}, 0);
  } else {
    for (const NetResource& r : deps_.browser->Enumerate(nullptr)) EnumerateContainer(r, 0);
  }
  DSetVF(networkScan_, 0.0f);
}

void Supervisor::EnumerateContainer(const NetResource& container, int depth) {
  if (depth > kMaxDepth) return;
  for (const NetResource& e : deps_.browser->Enumerate(&container)) {
    if (!e.container) continue;
    std::string name = IsComputer(e.remoteName) ? e.remoteName.substr(2) : "";
    if (!IsComputer(e.remoteName) || plat::Cp1252EqualNoCase(name, ownName_)) {
      EnumerateContainer(e, depth + 1);
      continue;
    }
    bool known;
    {
      std::lock_guard<std::mutex> lock(tableLock_);
      known = table_.Find(name) >= 0;
    }
    if (!known) ConnectEquipment(e.remoteName, -1);
  }
}

void Supervisor::ConnectEquipment(const std::string& remoteName, int slot) {
  std::string computer = IsComputer(remoteName) ? remoteName.substr(2) : remoteName;
  // A name from the network goes into paths and command lines: only a plain computer name does.
  if (!ValidComputerName(computer)) {
    std::fprintf(stderr, "Raredurodav: skipped \"%s\": not a computer name\n",
                 plat::Cp1252ToUtf8(computer).c_str());
    return;
  }
  // The transport's log-on tries the credential pairs in order; a failed log-on gives no pipe.
  std::unique_ptr<gateway::Link> pipe = OpenEquipment(computer);
  if (!pipe) return;
  if (slot < 0) {
    AddDynamicSlot(computer, std::move(pipe));
    return;
  }
  std::lock_guard<std::mutex> table(tableLock_);
  EquipmentSlot* s = table_[slot];
  if (!s) return;
  {
    std::lock_guard<std::mutex> lock(pipeLock_);
    s->pipe = std::move(pipe);
  }
  if (!settings_.dynamic && s->command >= 0) SetErrorV(s->command, kValid);
}

// Why an equipment cannot be reached goes into the journal once per change of cause (a refused
// log-on, a certificate that is not the trusted one...), so that it does not just vanish. The
// cause is all it says: the transport's errors carry no user name or key.
std::unique_ptr<gateway::Link> Supervisor::OpenEquipment(const std::string& computer) {
  plat::PipeError why = plat::PipeError::None;
  std::unique_ptr<gateway::Link> pipe = deps_.connector->Open(computer, &why);
  if (pipe) why = plat::PipeError::None;
  {
    std::lock_guard<std::mutex> lock(openErrorsLock_);
    auto it = openErrors_.find(computer);
    plat::PipeError before = it == openErrors_.end() ? plat::PipeError::None : it->second;
    if (why == before) return pipe;
    if (why == plat::PipeError::None)
      openErrors_.erase(it);
    else
      openErrors_[computer] = why;
  }
  std::string text = "Raredurodav: " + computer + ": ";
  if (why == plat::PipeError::None)
    text += "connected again";
  else
    text += "cannot connect: " + plat::PipeErrorText(why) + " (error " + std::to_string(int(why)) + ")";
  AddJournal(why == plat::PipeError::None ? 0 : 1, text.c_str(), why != plat::PipeError::None);
  return pipe;
}

int Supervisor::AddDynamicSlot(const std::string& computer, std::unique_ptr<gateway::Link> pipe) {
  std::lock_guard<std::mutex> table(tableLock_);
  int i = table_.FirstFree();
  if (i < 0 || table_.Find(computer) >= 0) {
    std::lock_guard<std::mutex> lock(pipeLock_);
    pipe.reset();  // refused: closed under the pipe lock like every pipe
    return -1;
  }
  auto s = std::make_unique<EquipmentSlot>();
  s->computer = computer.substr(0, 99);
  s->directory = DefaultDirectory(s->computer);
  s->prefix = DynamicPrefix(i);
  s->names = MirroredNames({}, settings_.common);
  s->IndexNames();
  {
    std::lock_guard<std::mutex> lock(pipeLock_);
    s->pipe = std::move(pipe);
  }
  table_.Put(i, std::move(s));
  return i;
}

}  // namespace supervisor
