// The client operations of the variable pipe protocol.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gateway/gateway.h"
#include "platform/codepage.h"

namespace gateway {

plat::Pipe OpenGatewayPipe(const std::string& computer) {
  std::string path = !computer.empty() && computer[0] == '\\' ? computer + "\\pipe\\" + kPipeName
                                                              : "\\\\" + computer + "\\pipe\\" + kPipeName;
  plat::Pipe pipe = plat::OpenPipe(path);
  if (pipe.Valid() && !pipe.SetReadMode(plat::Pipe::ReadMode::Message))
    return plat::Pipe::Failed(pipe.LastError());
  return pipe;
}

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

std::string FieldName(const char (&field)[25]) { return std::string(field, strnlen(field, 24)); }

bool FormatSetRequest(int index, std::string* out, int skip) {
  out->clear();
  int type = GetTypeV(index);
  std::string name = GetNameV(index);
  if (type < 0 || name.empty()) return false;
  char value[220] = "";
  if (type == kTypeOnOff || type == kTypeNumeric) {
    float v = 0, second = 0;
    uint32_t time1 = 0, time2 = 0;
    int flag = GetVCS(index, &v, &second, &time1, &time2);
    if (time1 != 0) {
      std::snprintf(value, sizeof value, "%g,%i,%g,%i", double(v), flag, double(second),
                    int32_t(time2 - time1));
    } else {
      int r = GetV(index, &v, 0);
      std::snprintf(value, sizeof value, "%.11g,%i,0,0", double(v), r != 0 ? 1 : 0);
    }
  } else if (type == kTypeText) {
    char text[180] = "";
    GetV(index, text, sizeof text);
    std::snprintf(value, sizeof value, "\"%s\"", text);
  }
  *out = "V_" + name.substr(std::min(name.size(), size_t(skip < 0 ? 0 : skip))) + "=" + value;
  return true;
}

void CopyRecordIn(int index, const VarRecord& record, const uint32_t* notifyThread, bool withNames) {
  if (index < 0 || index >= GetMAXVAR() || !Access()) return;
  VarRecord& row = GetPtrVar()[index];
  uint32_t wordB = row.wordB;
  uint8_t kept[3] = {row.transportFlags, row.removedBits, row.renamedBits};
  // The names go in only when they are the row's own (in any case): a name that changes goes
  // through the manager's rename, which keeps its name index right.
  bool names = withNames && plat::Cp1252EqualNoCase(FieldName(row.name), FieldName(record.name));
  size_t from = names ? 0 : offsetof(VarRecord, type);
  std::memcpy(reinterpret_cast<char*>(&row) + from, reinterpret_cast<const char*>(&record) + from,
              kRecordSize - from);
  if (names) {
    row.name[24] = 0;
    row.formerName[24] = 0;
  }
  row.transportFlags = kept[0];
  row.removedBits = kept[1];
  row.renamedBits = kept[2];
  row.receiverMark = 1;
  row.receiverByte = 0;
  std::memset(row.local1, 0, sizeof row.local1);
  std::memset(row.local2, 0, sizeof row.local2);
  row.wordA = wordB;
  row.wordB = wordB;
  Release();
  if (notifyThread) SetVNotify(index, true, notifyThread);
}

uint32_t ReplyCount(const char* reply, size_t len) {
  uint64_t n = 0;
  for (size_t i = 2; i < len && reply[i] >= '0' && reply[i] <= '9'; ++i) {
    n = n * 10 + uint64_t(reply[i] - '0');
    if (n > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return uint32_t(n);
}

int ReplySession(const char* reply, size_t len) {
  std::string text(reply, strnlen(reply, len));
  size_t at = text.find("session:");
  if (at == std::string::npos) return 0;
  return std::atoi(text.c_str() + at + 8);
}

namespace {

// One transaction whose reply must begin with the request's two characters.
bool Ask(plat::Pipe& pipe, const char* request, char* reply, size_t replySize, size_t* got) {
  if (!pipe.Valid()) return false;
  if (!pipe.Transact(request, std::strlen(request) + 1, reply, replySize - 1, got)) return false;
  reply[*got] = 0;
  return *got >= 2 && reply[0] == request[0] && reply[1] == request[1];
}

}  // namespace

bool ListExchange(plat::Pipe& pipe, size_t replyBuffer, std::vector<VarRecord>* records, int* session) {
  std::vector<char> reply(replyBuffer + 1);
  size_t got = 0;
  if (!Ask(pipe, "__", reply.data(), reply.size(), &got)) return false;
  *session = ReplySession(reply.data(), got);
  return ReadRecords(pipe, records, ReplyCount(reply.data(), got));
}

int ChangesExchange(plat::Pipe& pipe, std::vector<VarRecord>* records) {
  char reply[201];
  size_t got = 0;
  records->clear();
  if (!Ask(pipe, "R_", reply, sizeof reply, &got)) return -1;
  uint32_t n = ReplyCount(reply, got);
  if (n == 0) return 0;
  return ReadRecords(pipe, records, n) ? int(n) : -2;
}

bool SendSetRequest(plat::Pipe& pipe, const std::string& request) {
  char reply[100];
  size_t got = 0;
  return pipe.Valid() && pipe.Transact(request.c_str(), request.size() + 1, reply, sizeof reply, &got);
}

bool RecordValueDiffers(int index, const VarRecord& record) {
  if (GetTypeV(index) == kTypeText) {
    char local[180] = "";
    GetV(index, local, sizeof local);
    return std::strncmp(local, record.value, 179) != 0;
  }
  float local = 0, remote = 0;
  GetV(index, &local, 0);
  std::memcpy(&remote, record.value, sizeof remote);
  return local != remote && !(std::isnan(local) && std::isnan(remote));
}

bool WriteRecordValue(int index, const VarRecord& record) {
  if (GetTypeV(index) == kTypeText) {
    char text[180];
    std::memcpy(text, record.value, 179);
    text[179] = 0;
    return SetV(index, text, true, 0, 0);
  }
  float remote = 0;
  std::memcpy(&remote, record.value, sizeof remote);
  return SetV(index, &remote, true, 0, 0);
}

}  // namespace gateway
