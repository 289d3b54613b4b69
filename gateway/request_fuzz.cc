// Fuzz target: a connection of the gateway server fed with arbitrary requests (set, list,
// changes, garbage) between changes of its table, and the client's reading of reply headers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gateway/gateway.h"
#include "gateway/server_session.h"
#include "gateway/testing/memory_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kRows = 16;
  gateway_testing::MemoryTable table(kRows);
  table.Put(0, "Temper_V", 2, 21.5f);
  table.Put(1, "Marche_Arret", 1, 1.0f);
  table.PutText(2, "WarningMsg", "Aok");
  table.Put(3, "ABCD.Command", 2, 0.0f);
  gateway::Connection conn(table, int(size % gateway::kPipeInstances));
  // Requests are separated by '\n'; "#r<k>" removes row k, "#n<k><name>" renames it, "#g<k>"
  // makes the table lock fail (its manager gone) or work again.
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + size;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    size_t len = std::min(size_t((nl ? nl : end) - p), gateway::kMaxRequest);
    std::string req(p, len);
    p = nl ? nl + 1 : end;
    if (req.size() >= 3 && req[0] == '#') {
      int row = (unsigned char)req[2] % kRows;
      if (req[1] == 'r') table.Remove(row);
      if (req[1] == 'n') table.Rename(row, req.c_str() + 3);
      if (req[1] == 'g') table.gone = !table.gone;
      continue;
    }
    gateway::Reply r = conn.Handle(req.data(), req.size());
    if (r.tableGone && (r.answered || !table.gone)) std::abort();
    if (!r.answered) continue;
    if (r.bodySize % gateway::kRecordSize != 0 && r.bodySize != 3) std::abort();
    if (!r.header.empty()) {
      uint32_t n = gateway::ReplyCount(r.header.data(), r.header.size());
      if (size_t(n) * gateway::kRecordSize != r.bodySize || n > uint32_t(kRows)) std::abort();
      gateway::ReplySession(r.header.data(), r.header.size());
    }
  }
  // The client's header reading on the raw input as a reply.
  gateway::ReplyCount(reinterpret_cast<const char*>(data), size);
  gateway::ReplySession(reinterpret_cast<const char*>(data), size);
  return 0;
}
