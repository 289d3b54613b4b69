// The message loop's dispatch of change notifications, and the forwarding of local changes of
// the mirrors to their equipment.
#include <cstring>

#include "chanmgr/chanmgr.h"
#include "gateway/gateway.h"
#include "supervisor/supervisor.h"

namespace supervisor {
namespace {

float FloatOf(int64_t lParam) {
  uint32_t bits = uint32_t(lParam);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The value plus 0.5, truncated toward zero; a value beyond every command (or not a number)
// runs none instead of overflowing the conversion.
int CommandNumber(float value) {
  float c = value + 0.5f;
  return c > -1000.0f && c < 1000.0f ? int(c) : 0;
}

}  // namespace

int Supervisor::Dispatch(const plat::Msg& m) {
  if (m.message != kMsgChange) return kKeepRunning;
  int v = int(m.wParam);
  if (v < 0) return kKeepRunning;
  if (v == closeAll_) {
    CloseEquipmentWindows();
    std::lock_guard<std::mutex> table(tableLock_);
    std::lock_guard<std::mutex> pipe(pipeLock_);
    for (int i = 0; i < kMaxEquipment; ++i)
      if (table_[i]) table_[i]->pipe.reset();
    return 0;
  }
  if (v == closeAllQrl2_) {
    CloseEquipmentWindows();
    return kKeepRunning;
  }
  if (v == netChoixProg_) {
    ProgramSelection();
    return kKeepRunning;
  }
  int commandSlot = -1;
  {
    std::lock_guard<std::mutex> table(tableLock_);
    std::lock_guard<std::mutex> pipe(pipeLock_);
    for (int i = 0; i < kMaxEquipment && commandSlot < 0; ++i)
      if (table_[i] && table_[i]->command == v && table_[i]->pipe) commandSlot = i;
  }
  if (commandSlot >= 0) {
    // The reset below notifies 0 again, which runs nothing.
    if (m.lParam != 0) {
      RunEquipmentCommand(commandSlot, CommandNumber(FloatOf(m.lParam)));
      DSetVF(v, 0);
    }
    return kKeepRunning;
  }
  int slot = map_[v];
  if (slot >= 0) ForwardChange(slot, v);
  return kKeepRunning;
}

void Supervisor::ForwardChange(int slot, int index) {
  std::lock_guard<std::mutex> table(tableLock_);
  EquipmentSlot* s = table_[slot];
  if (!s) return;
  std::string request;
  // Mirrors are closed under the pipe lock or the table lock: under both, v stays its mirror.
  std::lock_guard<std::mutex> pipe(pipeLock_);
  if (!s->pipe || map_[index] != slot || !gateway::FormatSetRequest(index, &request, int(s->prefix.size())))
    return;
  s->pipe->Set(request);
}

void Supervisor::CloseEquipmentWindows() {
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> table(tableLock_);
    std::lock_guard<std::mutex> pipe(pipeLock_);
    for (int i = 0; i < kMaxEquipment; ++i)
      if (table_[i] && table_[i]->pipe) names.push_back(table_[i]->computer);
  }
  for (const plat::TopWindow& w : deps_.desktop->Windows())
    for (const std::string& n : names)
      if (w.title == n) deps_.desktop->Close(w.id);
}

}  // namespace supervisor
