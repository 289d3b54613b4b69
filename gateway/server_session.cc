// The three request handlers of the gateway server.
#include "gateway/server_session.h"

#include <cstring>

#include "gateway/protocol.h"

namespace gateway {

ServerSession::ServerSession(VarTable& table, int instance)
    : table_(table), bit_(uint8_t(1u << instance)), rows_(table.Rows()) {
  snapshot_.assign(size_t(rows_), VarRecord{});
  reply_.reserve(size_t(rows_));
}

Reply ServerSession::Handle(const char* request, size_t size) {
  std::string text = TextOf(request, size);
  Request kind = KindOf(text);
  if (kind == Request::Set) return Set(text);
  if (kind == Request::List) return List();
  if (kind == Request::Changes) return Changes();
  return Reply{};
}

Reply ServerSession::Set(const std::string& request) {
  Reply done{true, "", kSetReply, sizeof kSetReply};
  std::string name, value;
  SetParse parsed = ParseSetRequest(request, &name, &value);
  if (parsed == SetParse::TooLong) return done;
  if (parsed == SetParse::NoEquals) return Reply{};
  int index = table_.Open(name.c_str());
  if (index < 0) return done;
  bool written = false;
  int type = table_.Type(index);
  if (type == kTypeOnOff || type == kTypeNumeric) {
    float v = 0, second = 0;
    uint8_t flag = 0;
    int32_t difference = 0;
    if (ParseNumericValue(value.c_str(), &v, &flag, &second, &difference))
      written = table_.SetNumeric(index, v, flag, second, difference);
  } else if (type == kTypeText) {
    std::string t;
    if (ParseTextValue(value.c_str(), &t)) written = table_.SetText(index, t.c_str());
  }
  table_.Close(index);
  // The client's own write is in its snapshot now: it does not come back to it.
  if (written && index < rows_ && table_.Lock()) {
    snapshot_[size_t(index)] = table_.Table()[index];
    table_.Unlock();
  }
  return done;
}

Reply ServerSession::List() {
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
  return Reply{true, ListReplyHeader(n, table_.Session()), reply_.data(), n * kRecordSize};
}

// A row whose removed bit is set lost, since this client's last look, the variable it held then
// (if any); it may hold another one by now. The client learns of the loss under the name it saw
// and of the new variable as a new one. A row that looks as it did needs no report at all: the
// variables it held in between came and went unseen, and its bits go with them.
Reply ServerSession::Changes() {
  if (!table_.Lock()) return Reply{.tableGone = true};
  reply_.clear();
  VarRecord* rows = table_.Table();
  for (int i = 0; i < rows_; ++i) {
    VarRecord& row = rows[i];
    VarRecord& seen = snapshot_[size_t(i)];
    bool removed = row.removedBits & bit_, renamed = row.renamedBits & bit_;
    row.removedBits &= uint8_t(~bit_);
    row.renamedBits &= uint8_t(~bit_);
    if (std::memcmp(&row, &seen, offsetof(VarRecord, removedBits)) == 0) continue;
    AppendChange(row, seen, removed, renamed);
    // Only the rows that differ are copied: the bytes past the compare are never looked at, so
    // the snapshot says the same as a copy of the whole table at a fraction of its cost.
    std::memcpy(&seen, &row, kRecordSize);
  }
  table_.Unlock();
  return Reply{true, ChangesReplyHeader(reply_.size()), reply_.data(), reply_.size() * kRecordSize};
}

void ServerSession::AppendChange(const VarRecord& row, const VarRecord& seen, bool removed, bool renamed) {
  if (removed && seen.name[0]) {
    VarRecord& gone = reply_.emplace_back(row.name[0] ? VarRecord{} : row);
    std::memcpy(gone.name, seen.name, sizeof gone.name);
    gone.transportFlags = kFlagRemoved;
    if (!row.name[0]) return;
  }
  VarRecord& out = reply_.emplace_back(row);
  out.transportFlags = renamed ? kFlagRenamed : 0;
}

}  // namespace gateway
