// Fuzz target: a session of the gateway server fed with arbitrary requests (set, list, changes,
// garbage) between changes of its table; the protocol's readings of each request, with the
// values read formatted again and read back the same; and the client's reading of reply headers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gateway/gateway.h"
#include "gateway/protocol.h"
#include "gateway/server_session.h"
#include "gateway/testing/memory_table.h"

namespace {

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// What a set request's value reads as goes out again in the forms a client sends, and must come
// back: the "%.11g" form exactly, the text form up to its first double-quote.
void CheckRoundTrip(const std::string& request) {
  std::string name, value;
  if (gateway::ParseSetRequest(request, &name, &value) != gateway::SetParse::Ok) return;
  float v = 0, second = 0;
  uint8_t flag = 0;
  int32_t difference = 0;
  gateway::SetValue out;
  out.name = name;
  if (gateway::ParseNumericValue(value.c_str(), &v, &flag, &second, &difference)) {
    out.type = kTypeNumeric;
    out.value = v;
    out.flag = flag;
    std::string again = gateway::FormatSetRequest(out);
    std::string n2, v2;
    if (gateway::ParseSetRequest(again, &n2, &v2) == gateway::SetParse::TooLong) return;
    float back = 0, s2 = 1;
    uint8_t f2 = 0;
    int32_t d2 = 1;
    if (n2 != name || !gateway::ParseNumericValue(v2.c_str(), &back, &f2, &s2, &d2) || !SameBits(back, v) ||
        f2 != flag || s2 != 0 || d2 != 0)
      std::abort();
  }
  std::string text;
  if (gateway::ParseTextValue(value.c_str(), &text)) {
    out.type = kTypeText;
    out.text = text;
    std::string again = gateway::FormatSetRequest(out), n2, v2, back;
    if (gateway::ParseSetRequest(again, &n2, &v2) == gateway::SetParse::TooLong) return;
    if (n2 != name || !gateway::ParseTextValue(v2.c_str(), &back) || back != text) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kRows = 16;
  gateway_testing::MemoryTable table(kRows);
  table.Put(0, "Temper_V", 2, 21.5f);
  table.Put(1, "Marche_Arret", 1, 1.0f);
  table.PutText(2, "WarningMsg", "Aok");
  table.Put(3, "ABCD.Command", 2, 0.0f);
  gateway::ServerSession session(table, int(size % gateway::kPipeInstances));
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
    std::string text = gateway::TextOf(req.data(), req.size());
    if (gateway::KindOf(text) == gateway::Request::Set) CheckRoundTrip(text);
    gateway::Reply r = session.Handle(req.data(), req.size());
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
