// The three request handlers of the gateway server.
#include "gateway/server_session.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "gateway/gateway.h"

namespace gateway {

namespace {

// A conversion as scanf makes it: white space skipped, then the longest number.
bool ScanFloat(const char** p, float* out) {
  char* end = nullptr;
  *out = std::strtof(*p, &end);
  if (end == *p) return false;
  *p = end;
  return true;
}

bool ScanInt(const char** p, int32_t* out) {
  char* end = nullptr;
  long long v = std::strtoll(*p, &end, 0);
  if (end == *p) return false;
  *out = int32_t(uint32_t(uint64_t(v)));
  *p = end;
  return true;
}

bool Literal(const char** p, char c) {
  if (**p != c) return false;
  ++*p;
  return true;
}

}  // namespace

bool ParseNumericValue(const char* text, float* value, uint8_t* flag, float* second,
                       int32_t* difference) {
  int32_t f = 0;
  const char* p = text;
  if (!ScanFloat(&p, value) || !Literal(&p, ',') || !ScanInt(&p, &f) || !Literal(&p, ',') ||
      !ScanFloat(&p, second) || !Literal(&p, ',') || !ScanInt(&p, difference))
    return false;
  *flag = uint8_t(f);
  return true;
}

bool ParseTextValue(const char* text, std::string* out) {
  if (text[0] != '"') return false;
  const char* close = std::strchr(text + 1, '"');
  if (!close) return false;
  out->assign(text + 1, size_t(close - text - 1));
  return true;
}

Connection::Connection(VarTable& table, int instance)
    : table_(table), bit_(uint8_t(1u << instance)), rows_(table.Rows()) {
  snapshot_.assign(size_t(rows_), VarRecord{});
  reply_.reserve(size_t(rows_));
}

Reply Connection::Handle(const char* request, size_t size) {
  std::string text(request, strnlen(request, size));
  if (text.compare(0, 2, "V_") == 0) return Set(text.substr(2));
  if (text.compare(0, 2, "__") == 0) return List();
  if (text.compare(0, 2, "R_") == 0) return Changes();
  return Reply{};
}

Reply Connection::Set(const std::string& text) {
  Reply done{true, "", setReply_.data(), setReply_.size()};
  if (text.size() > kMaxSetText) return done;
  size_t eq = text.find('=');
  if (eq == std::string::npos) return Reply{};
  std::string name = text.substr(0, eq);
  const char* value = text.c_str() + eq + 1;
  int index = table_.Open(name.c_str());
  if (index < 0) return done;
  bool written = false;
  int type = table_.Type(index);
  if (type == kTypeOnOff || type == kTypeNumeric) {
    float v = 0, second = 0;
    uint8_t flag = 0;
    int32_t difference = 0;
    if (ParseNumericValue(value, &v, &flag, &second, &difference))
      written = table_.SetNumeric(index, v, flag, second, difference);
  } else if (type == kTypeText) {
    std::string t;
    if (ParseTextValue(value, &t)) written = table_.SetText(index, t.c_str());
  }
  table_.Close(index);
  // The client's own write is in its snapshot now: it does not come back to it.
  if (written && index < rows_ && table_.Lock()) {
    snapshot_[size_t(index)] = table_.Table()[index];
    table_.Unlock();
  }
  return done;
}

Reply Connection::List() {
  if (!table_.Lock()) return Reply{.tableGone = true};
  size_t n = 0;
  reply_.resize(size_t(rows_));
  VarRecord* rows = table_.Table();
  for (int i = 0; i < rows_; ++i) {
    if (rows[i].name[0]) reply_[n++] = rows[i];
    rows[i].removedBits &= uint8_t(~bit_);
    rows[i].renamedBits &= uint8_t(~bit_);
  }
  std::memcpy(snapshot_.data(), rows, size_t(rows_) * kRecordSize);
  table_.Unlock();
  std::string header = "__" + std::to_string(n) + "session:" + std::to_string(table_.Session());
  return Reply{true, header + '\0', reply_.data(), n * kRecordSize};
}

// A row whose removed bit is set lost, since this client's last look, the variable it held then
// (if any); it may hold another one by now. The client learns of the loss under the name it saw
// and of the new variable as a new one. A row that looks as it did needs no report at all: the
// variables it held in between came and went unseen, and its bits go with them.
Reply Connection::Changes() {
  if (!table_.Lock()) return Reply{.tableGone = true};
  reply_.clear();
  VarRecord* rows = table_.Table();
  for (int i = 0; i < rows_; ++i) {
    VarRecord& row = rows[i];
    const VarRecord& seen = snapshot_[size_t(i)];
    bool removed = row.removedBits & bit_, renamed = row.renamedBits & bit_;
    row.removedBits &= uint8_t(~bit_);
    row.renamedBits &= uint8_t(~bit_);
    if (std::memcmp(&row, &seen, offsetof(VarRecord, removedBits)) == 0) continue;
    if (removed && seen.name[0]) {
      VarRecord& gone = reply_.emplace_back(row.name[0] ? VarRecord{} : row);
      std::memcpy(gone.name, seen.name, sizeof gone.name);
      gone.transportFlags = kFlagRemoved;
      if (!row.name[0]) continue;
    }
    VarRecord& out = reply_.emplace_back(row);
    out.transportFlags = renamed ? kFlagRenamed : 0;
  }
  std::memcpy(snapshot_.data(), rows, size_t(rows_) * kRecordSize);
  table_.Unlock();
  return Reply{true, "R_" + std::to_string(reply_.size()) + '\0', reply_.data(),
               reply_.size() * kRecordSize};
}

}  // namespace gateway
