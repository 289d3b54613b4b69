#include "hw/gpib/sim_wire.h"

namespace gpib::sim {
namespace {

void Put(std::string* s, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

uint32_t Get(std::string_view s, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return u;
}

std::string Framed(const std::string& payload) {
  std::string f;
  Put(&f, static_cast<int32_t>(payload.size()));
  return f + payload;
}

constexpr size_t kRequestHeader = 13;
constexpr size_t kReplyHeader = 20;

}  // namespace

std::string EncodeRequest(const Request& r) {
  std::string p(1, static_cast<char>(r.op));
  Put(&p, r.ud);
  Put(&p, r.a);
  Put(&p, r.b);
  return Framed(p + r.data);
}

std::string EncodeReply(const Reply& r) {
  std::string p;
  for (int32_t v : {r.result, r.sta, r.err, r.cnt, r.value}) Put(&p, v);
  return Framed(p + r.data);
}

bool DecodeRequest(std::string_view payload, Request* out) {
  if (payload.size() < kRequestHeader) return false;
  uint8_t op = static_cast<uint8_t>(payload[0]);
  if (op < static_cast<uint8_t>(Op::Find) || op > static_cast<uint8_t>(Op::Wrt)) return false;
  out->op = static_cast<Op>(op);
  out->ud = static_cast<int32_t>(Get(payload, 1));
  out->a = static_cast<int32_t>(Get(payload, 5));
  out->b = static_cast<int32_t>(Get(payload, 9));
  out->data.assign(payload.substr(kRequestHeader));
  return true;
}

bool DecodeReply(std::string_view payload, Reply* out) {
  if (payload.size() < kReplyHeader) return false;
  int32_t* fields[] = {&out->result, &out->sta, &out->err, &out->cnt, &out->value};
  for (size_t i = 0; i < 5; ++i) *fields[i] = static_cast<int32_t>(Get(payload, 4 * i));
  out->data.assign(payload.substr(kReplyHeader));
  return true;
}

FrameReader::Result FrameReader::Next(std::string* payload) {
  if (buffer_.size() < 4) return NeedMore;
  uint32_t length = Get(buffer_, 0);
  if (length > kMaxPayload) return Bad;
  if (buffer_.size() < 4 + static_cast<size_t>(length)) return NeedMore;
  payload->assign(buffer_, 4, length);
  buffer_.erase(0, 4 + static_cast<size_t>(length));
  return Frame;
}

}  // namespace gpib::sim
