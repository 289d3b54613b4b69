// Request lines as they come off the line, through the port loop into the emulator, against a
// table where every variable of the emulation exists: each answer must be one whole frame.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drivers/emul232/emulator.h"
#include "drivers/emul232/request_loop.h"
#include "drivers/emul232/testing/memory_store.h"
#include "drivers/emul232/value_table.h"

namespace {

class FuzzPort : public emul232::RequestPort {
 public:
  explicit FuzzPort(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Read(char* buffer, uint32_t size, uint32_t* got) override {
    // The first byte of each burst gives its length; 0 is a read that brings nothing.
    *got = 0;
    if (bytes_.empty()) return true;
    uint32_t chunk = static_cast<uint8_t>(bytes_[0]) % 40;
    bytes_.erase(0, 1);
    *got = std::min({size, chunk, static_cast<uint32_t>(bytes_.size())});
    bytes_.copy(buffer, *got);
    bytes_.erase(0, *got);
    return true;
  }
  void Write(std::string_view a) override {
    bool framed = a.size() >= 5 && a.size() <= emul232::kMaxAnswer &&
                  a.substr(a.size() - 3) == emul232::kSuffix &&
                  (a.substr(0, 2) == emul232::kPrefix || a == "\x13\x06\r\x11\r");
    if (!framed) std::abort();
  }
  void Reset() override {}
  bool Done() const { return bytes_.empty(); }

 private:
  std::string bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  emul232::testing::MemoryStore store;
  for (int n = 0; n < emul232::kRowCount; ++n)
    if (const char* name = emul232::TableRow(n).name; name && !store.Find(name))
      store.Add(name, static_cast<float>(n));
  for (const char* name : {"Conscuve", "Humcuve", "TminUtil", "TmaxUtil", "PageDashpan", "Annulation_Essai"})
    if (!store.Find(name)) store.Add(name, 1);
  store.AddText("Defaut", "");
  store.AddText("Programme En Cours", "ESSAI");
  store.Find("Heure")->text = true;
  plat::ManualClock clock;
  emul232::Emulator emulator(store, clock, [] { return std::tm{}; });
  emulator.Attach();
  FuzzPort port(std::string(reinterpret_cast<const char*>(data), size));
  emul232::RequestLoop loop(port, clock, [&](std::string_view line) { return emulator.AnswerRequest(line); });
  for (int turn = 0; turn < 4096 && !port.Done(); ++turn) {
    loop.Turn();
    if (turn % 8 == 0) emulator.EndOfCycle();
  }
  for (int turn = 0; turn < 4; ++turn) loop.Turn();
  return 0;
}
