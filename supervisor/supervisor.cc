#include "supervisor/supervisor.h"

#include <cstdio>

#include "chanmgr/chanmgr.h"
#include "platform/codepage.h"
#include "platform/locale.h"

namespace supervisor {

Supervisor::Supervisor(Settings settings, Dependencies deps)
    : settings_(std::move(settings)), deps_(deps), map_(GetMAXVAR()) {}

Supervisor::~Supervisor() {
  // Directory searches work on copies but write back through this object.
  while (locating_ > 0) plat::Sleep(5);
}

void Supervisor::Start(uint32_t mainThread) {
  mainThread_ = mainThread;
  if (!settings_.dynamic)
    for (const StaticEquipment& e : settings_.equipment) AddStaticSlot(e);
  warningMsg_ = OpenV(kWarningMsg);
  networkScan_ = CreateV("NetworkScan", kTypeNumeric, false);
  netChoixProg_ = CreateV("NetChoixProg", kTypeText, false);
  ownName_ = plat::GetComputerName().substr(0, 100);
}

void Supervisor::AddStaticSlot(const StaticEquipment& e) {
  auto s = std::make_unique<EquipmentSlot>();
  s->computer = e.pc;
  s->directory = DefaultDirectory(e.pc);
  s->prefix = e.prefix;
  s->names = e.names;
  s->IndexNames();
  if (!ValidComputerName(e.pc))
    std::fprintf(stderr, "Raredurodav: equipment \"%s\" is not a computer name; it is never connected\n",
                 plat::Cp1252ToUtf8(e.pc).c_str());
  std::lock_guard<std::mutex> lock(tableLock_);
  CreateCommandVariable(*table_.Put(table_.FirstFree(), std::move(s)), true);
}

void Supervisor::CreateCommandVariable(EquipmentSlot& s, bool markDisconnected) {
  std::string name = CommandName(s.prefix);
  int v = CreateV(name.c_str(), kTypeNumeric, false);
  if (v < 0 && !settings_.dynamic) v = OpenV(name.c_str());
  s.command = v < 0 ? -1 : v;
  if (v < 0) return;
  SetVNotify(v, true, &mainThread_);
  if (markDisconnected) SetErrorV(v, kInError);
}

void Supervisor::OpenLoopVariables() {
  closeAll_ = OpenV("CloseAll");
  closeAllQrl2_ = CreateV("CloseAllQrl2", kTypeNumeric, false);
  if (closeAllQrl2_ < 0) closeAllQrl2_ = -1;
  for (int v : {closeAll_, closeAllQrl2_, netChoixProg_})
    if (v >= 0) SetVNotify(v, true, nullptr);
}

bool Supervisor::CopySlot(int slot, std::string* computer, std::string* directory,
                          std::string* prefix) {
  std::lock_guard<std::mutex> lock(tableLock_);
  EquipmentSlot* s = slot >= 0 && slot < kMaxEquipment ? table_[slot] : nullptr;
  if (!s) return false;
  if (computer) *computer = s->computer;
  if (directory) *directory = s->directory;
  if (prefix) *prefix = s->prefix;
  return true;
}

bool Supervisor::Connected(int slot) {
  std::lock_guard<std::mutex> table(tableLock_);
  EquipmentSlot* s = slot >= 0 && slot < kMaxEquipment ? table_[slot] : nullptr;
  std::lock_guard<std::mutex> pipe(pipeLock_);
  return s && s->pipe;
}

}  // namespace supervisor
