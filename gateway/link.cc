// The link on the gateway pipe.
#include "gateway/link.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gateway/protocol.h"

namespace gateway {

namespace {

constexpr size_t kReadPiece = 32000;   // byte-mode reads of the records
constexpr size_t kChangesReply = 200;  // reply buffers of the changes and set exchanges
constexpr size_t kSetReplyBuffer = 100;

// Reads n records into buffer (resized to n) in byte mode, going on after MoreData, and switches
// back to message mode whatever happened. n = 0 reads nothing and is true.
bool ReadRecords(plat::Pipe& pipe, std::vector<VarRecord>* buffer, uint32_t n) {
  if (n == 0) {
    buffer->clear();
    return true;
  }
  if (n > kMaxRecordsPerReply || !pipe.SetReadMode(plat::Pipe::ReadMode::Byte)) return false;
  const size_t total = size_t(n) * kRecordSize;
  buffer->clear();
  std::vector<uint8_t> bytes;
  size_t have = 0;
  bool ok = true;
  while (have < total) {
    size_t piece = std::min(kReadPiece, total - have);
    // Grows with what arrives, so that a header that lies about n costs nothing.
    if (bytes.size() < have + piece) bytes.resize(std::min(total, std::max(have + piece, bytes.size() * 2)));
    size_t got = 0;
    if (!pipe.Read(bytes.data() + have, piece, &got) && pipe.LastError() != plat::PipeError::MoreData) {
      ok = false;
      break;
    }
    if (got == 0) {
      ok = false;
      break;
    }
    have += got;
  }
  pipe.SetReadMode(plat::Pipe::ReadMode::Message);
  if (!ok) return false;
  buffer->resize(n);
  std::memcpy(buffer->data(), bytes.data(), total);
  return true;
}

// One transaction whose reply must answer the request; the reply is NUL-terminated in reply.
bool Ask(plat::Pipe& pipe, const char* request, char* reply, size_t replySize, size_t* got) {
  if (!pipe.Valid()) return false;
  if (!pipe.Transact(request, std::strlen(request) + 1, reply, replySize - 1, got)) return false;
  reply[*got] = 0;
  return Answers(reply, *got, request);
}

class PipeLink : public Link {
 public:
  PipeLink(plat::Pipe pipe, size_t listReply) : pipe_(std::move(pipe)), listReply_(listReply) {}
  bool List(std::vector<VarRecord>* records, int* session) override {
    return ListExchange(pipe_, listReply_, records, session);
  }
  int Changes(std::vector<VarRecord>* records) override { return ChangesExchange(pipe_, records); }
  bool Set(const std::string& request) override { return SendSetRequest(pipe_, request); }

 private:
  plat::Pipe pipe_;
  size_t listReply_;
};

class Pipes : public Connector {
 public:
  explicit Pipes(size_t listReply) : listReply_(listReply) {}
  std::unique_ptr<Link> Open(const std::string& computer, plat::PipeError* error) override {
    plat::Pipe pipe = OpenGatewayPipe(computer);
    *error = pipe.LastError();
    if (!pipe.Valid()) return nullptr;
    return std::make_unique<PipeLink>(std::move(pipe), listReply_);
  }

 private:
  size_t listReply_;
};

}  // namespace

std::unique_ptr<Connector> PipeConnector(size_t listReply) { return std::make_unique<Pipes>(listReply); }

plat::Pipe OpenGatewayPipe(const std::string& computer) {
  plat::Pipe pipe = plat::OpenPipe(PipePath(computer));
  if (pipe.Valid() && !pipe.SetReadMode(plat::Pipe::ReadMode::Message))
    return plat::Pipe::Failed(pipe.LastError());
  return pipe;
}

bool ListExchange(plat::Pipe& pipe, size_t listReply, std::vector<VarRecord>* records, int* session) {
  std::vector<char> reply(listReply + 1);
  size_t got = 0;
  if (!Ask(pipe, kListRequest, reply.data(), reply.size(), &got)) return false;
  *session = ReplySession(reply.data(), got);
  return ReadRecords(pipe, records, ReplyCount(reply.data(), got));
}

int ChangesExchange(plat::Pipe& pipe, std::vector<VarRecord>* records) {
  char reply[kChangesReply + 1];
  size_t got = 0;
  records->clear();
  if (!Ask(pipe, kChangesRequest, reply, sizeof reply, &got)) return -1;
  uint32_t n = ReplyCount(reply, got);
  if (n == 0) return 0;
  return ReadRecords(pipe, records, n) ? int(n) : -2;
}

bool SendSetRequest(plat::Pipe& pipe, const std::string& request) {
  char reply[kSetReplyBuffer];
  size_t got = 0;
  return pipe.Valid() && pipe.Transact(request.c_str(), request.size() + 1, reply, sizeof reply, &got);
}

}  // namespace gateway
