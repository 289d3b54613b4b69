// The equipment commands (the numbers written into an equipment's command variable), messages
// to equipment and the selection of an equipment's current program.
#include <cstring>

#include "chanmgr/chanmgr.h"
#include "gateway/protocol.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "supervisor/command_lines.h"
#include "supervisor/supervisor.h"

namespace supervisor {
namespace {

constexpr const char* kCurrentProgram = "Programme en cours";

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && plat::Cp1252EqualNoCase(s.substr(0, prefix.size()), prefix);
}

LaunchContext MakeContext(const Settings& s, const std::string& directory, const std::string& computer) {
  LaunchContext c;
  c.directory = directory;
  c.computer = computer;
  c.ownDirectory = plat::GetCurrentDirectory();
  c.lang = GetLang();
  c.highQual = s.highQual;
  c.netOptimize = s.netOptimize;
  c.localSystem = s.localSystem;
  return c;
}

}  // namespace

void Supervisor::RunEquipmentCommand(int slot, int command) {
  std::string computer, directory;
  if (!CopySlot(slot, &computer, &directory, nullptr)) return;
  LaunchContext c = MakeContext(settings_, LocalPath(directory), computer);
  switch (command) {
    case 1:
      LaunchProgram("trendview.exe", c.directory);
      break;
    case 2:
      LaunchProgram("progedit.exe", c.directory);
      break;
    case 3:
      LaunchProgram(ExplorerLine(c.directory + "/data/cycles"), "");
      break;
    case 4:
      LaunchProgram(ExplorerLine(c.directory + "/data/prog"), "");
      break;
    case 5: {
      MessageInput in;
      if (askMessage && askMessage(computer, &in)) SendWarningMessage(in.broadcast ? -1 : slot, in.text);
      break;
    }
    case 6:
      ShowDashboard(slot);
      break;
    case 7: {
      for (const plat::TopWindow& w : deps_.desktop->Windows())
        if (StartsWithNoCase(w.title, "Internet Interface")) return;
      c.session = ++sessionCounter_;
      LaunchProgram(InternetLine(c), "");
      break;
    }
    case 8:
      c.session = ++sessionCounter_;
      LaunchProgram(RemoteRefreshLine(c), "");
      break;
    default:
      break;
  }
}

void Supervisor::ShowDashboard(int slot) {
  std::string computer, directory;
  if (!CopySlot(slot, &computer, &directory, nullptr)) return;
  for (const plat::TopWindow& w : deps_.desktop->Windows()) {
    if (w.title != computer) continue;
    if (w.minimized) {
      deps_.desktop->Restore(w.id);
    } else {
      deps_.desktop->Activate(w.id);
      deps_.clock->SleepMs(100);
      deps_.desktop->Foreground(w.id);
    }
    return;
  }
  LaunchContext c = MakeContext(settings_, LocalPath(directory), computer);
  c.session = ++sessionCounter_;
  LaunchProgram(DashboardLine(c), "");
}

bool Supervisor::SendOnSlot(int slot, const std::string& request) {
  std::lock_guard<std::mutex> table(tableLock_);
  std::lock_guard<std::mutex> pipe(pipeLock_);
  bool sent = false;
  for (int i = 0; i < kMaxEquipment; ++i) {
    EquipmentSlot* s = table_[i];
    if (s && s->pipe && (slot < 0 || slot == i)) sent = s->pipe->Set(request) || sent;
  }
  return sent;
}

void Supervisor::SendWarningMessage(int target, const std::string& text) {
  SendOnSlot(target, WarningRequest(ownName_, text, plat::timeGetTime()));
}

void Supervisor::ProgramSelection() {
  char text[260] = "";
  GetV(netChoixProg_, text, sizeof text);
  int chosen = -1;
  std::string computer;
  {
    std::lock_guard<std::mutex> table(tableLock_);
    std::lock_guard<std::mutex> pipe(pipeLock_);
    for (int i = 0; i < kMaxEquipment && chosen < 0; ++i) {
      EquipmentSlot* s = table_[i];
      if (s && s->pipe && std::strncmp(text, s->prefix.c_str(), 4) == 0) {
        chosen = i;
        computer = s->computer;
      }
    }
  }
  if (chosen < 0) return;
  std::string name = std::strlen(text) > 5 ? text + 5 : "";
  if (!SelectEquipmentProgram(chosen, name) && errorBox)
    errorBox("Error:\nCan't change equipment current profile", computer);
}

bool Supervisor::SelectEquipmentProgram(int slot, const std::string& name) {
  std::string directory, prefix;
  if (!CopySlot(slot, nullptr, &directory, &prefix)) return false;
  std::string source = std::string(GetPath(3)) + name + ".prg";
  // Only the file's own name goes to the equipment: the copy stays in its program folder.
  std::string base = BaseName(source);
  if (!plat::CopyFile(source, LocalPath(directory + "\\data\\prog\\" + base), false)) return false;
  if (plat::FileExists(LocalPath(directory + "\\data\\run\\run.dat"))) return false;
  std::string program = base.substr(0, base.size() - 4);
  int m = OpenV((prefix + kCurrentProgram).c_str());
  if (m >= 0) {
    // The mirror's change goes to the equipment through the message loop.
    bool ok = SetV(m, program.c_str(), true, 0, 0);
    CloseV(m, false);
    return ok;
  }
  return SendOnSlot(slot, gateway::TextSetRequest(kCurrentProgram, program));
}

}  // namespace supervisor
