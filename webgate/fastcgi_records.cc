#include "webgate/fastcgi_records.h"

#include <algorithm>

namespace webgate::fcgi {
namespace {

uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

void AppendBigEndian(std::string* out, uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

// One length of a name-value pair at *at, moved past it.
bool ReadLength(std::string_view bytes, size_t* at, size_t* length) {
  if (*at >= bytes.size()) return false;
  if (Byte(bytes, *at) < 0x80) {
    *length = Byte(bytes, (*at)++);
    return true;
  }
  if (bytes.size() - *at < 4) return false;
  *length = (size_t{Byte(bytes, *at) & 0x7Fu} << 24) | (size_t{Byte(bytes, *at + 1)} << 16) |
            (size_t{Byte(bytes, *at + 2)} << 8) | Byte(bytes, *at + 3);
  *at += 4;
  return true;
}

void AppendLength(std::string* out, size_t length) {
  if (length < 0x80) {
    out->push_back(static_cast<char>(length));
  } else {
    AppendBigEndian(out, static_cast<uint32_t>(length) | 0x80000000u, 4);
  }
}

}  // namespace

std::optional<Header> ParseHeader(std::string_view b) {
  if (b.size() < kHeaderSize) return std::nullopt;
  Header h;
  h.version = Byte(b, 0);
  h.type = Byte(b, 1);
  h.requestId = static_cast<uint16_t>(Byte(b, 2) << 8 | Byte(b, 3));
  h.contentLength = static_cast<uint16_t>(Byte(b, 4) << 8 | Byte(b, 5));
  h.paddingLength = Byte(b, 6);
  return h;
}

void AppendRecord(std::string* out, uint8_t type, uint16_t requestId, std::string_view content) {
  out->push_back(static_cast<char>(kVersion));
  out->push_back(static_cast<char>(type));
  AppendBigEndian(out, requestId, 2);
  AppendBigEndian(out, static_cast<uint32_t>(content.size()), 2);
  out->append(2, '\0');  // no padding, reserved byte
  out->append(content);
}

void AppendStream(std::string* out, uint8_t type, uint16_t requestId, std::string_view data) {
  for (size_t at = 0; at < data.size(); at += kMaxContent) {
    AppendRecord(out, type, requestId, data.substr(at, kMaxContent));
  }
  AppendRecord(out, type, requestId, {});
}

void AppendEndRequest(std::string* out, uint16_t requestId, uint32_t appStatus, uint8_t protocolStatus) {
  std::string body;
  AppendBigEndian(&body, appStatus, 4);
  body.push_back(static_cast<char>(protocolStatus));
  body.append(3, '\0');
  AppendRecord(out, kEndRequest, requestId, body);
}

bool DecodeNameValues(std::string_view bytes, NameValues* out) {
  for (size_t at = 0; at < bytes.size();) {
    size_t nameLength = 0, valueLength = 0;
    if (!ReadLength(bytes, &at, &nameLength) || !ReadLength(bytes, &at, &valueLength)) return false;
    if (nameLength > bytes.size() - at || valueLength > bytes.size() - at - nameLength) return false;
    out->emplace_back(bytes.substr(at, nameLength), bytes.substr(at + nameLength, valueLength));
    at += nameLength + valueLength;
  }
  return true;
}

void AppendNameValue(std::string* out, std::string_view name, std::string_view value) {
  AppendLength(out, name.size());
  AppendLength(out, value.size());
  out->append(name);
  out->append(value);
}

const char* Request::Param(std::string_view name) const {
  for (const auto& [n, v] : params) {
    if (n == name) return v.c_str();
  }
  return nullptr;
}

Connection::Event Connection::Feed(std::string_view bytes, std::string* reply) {
  buffer_.append(bytes);
  size_t used = 0;
  Event event = Event::kNeedMore;
  while (event == Event::kNeedMore && state_ != State::kReady) {
    std::optional<Header> h = ParseHeader(std::string_view(buffer_).substr(used));
    if (!h) break;
    if (h->version != kVersion) return Event::kClose;
    size_t whole = kHeaderSize + h->contentLength + h->paddingLength;
    if (buffer_.size() - used < whole) break;
    event = Handle(*h, std::string_view(buffer_).substr(used + kHeaderSize, h->contentLength), reply);
    used += whole;
  }
  buffer_.erase(0, used);
  if (event == Event::kNeedMore && state_ == State::kReady) return Event::kRequestReady;
  return event;
}

Connection::Event Connection::Handle(const Header& h, std::string_view content, std::string* reply) {
  if (h.requestId == 0) return Management(h, content, reply);
  if (h.type == kBeginRequest) return Begin(h.requestId, content, reply);
  // Records of a request that is not the one under way (ended, refused) are left alone.
  if (state_ == State::kIdle || h.requestId != active_.id) return Event::kNeedMore;
  if (h.type == kAbortRequest) {
    AppendEndRequest(reply, active_.id, 0, kRequestComplete);
    return EndActive();
  }
  if (h.type == kParams && state_ == State::kParams) {
    if (content.empty()) {
      if (!DecodeNameValues(params_, &active_.params)) return Event::kClose;
      params_.clear();
      state_ = State::kStdin;
    } else if (params_.size() + content.size() > limits_.params) {
      return Refuse("431 Request Header Fields Too Large", reply);
    } else {
      params_.append(content);
    }
  } else if (h.type == kStdin && state_ == State::kStdin) {
    if (content.empty()) {
      state_ = State::kReady;
    } else if (active_.body.size() + content.size() > limits_.body) {
      return Refuse("413 Content Too Large", reply);
    } else {
      active_.body.append(content);
    }
  }
  return Event::kNeedMore;
}

Connection::Event Connection::Begin(uint16_t id, std::string_view content, std::string* reply) {
  if (content.size() < 8) return Event::kClose;
  if (state_ != State::kIdle) {
    if (id == active_.id) return Event::kClose;
    AppendEndRequest(reply, id, 0, kCantMpxConn);
    return Event::kNeedMore;
  }
  uint16_t role = static_cast<uint16_t>(Byte(content, 0) << 8 | Byte(content, 1));
  bool keep = (Byte(content, 2) & kKeepConn) != 0;
  if (role != kRoleResponder) {
    AppendEndRequest(reply, id, 0, kUnknownRole);
    return keep ? Event::kNeedMore : Event::kClose;
  }
  active_ = Request{.id = id, .keepConnection = keep};
  state_ = State::kParams;
  return Event::kNeedMore;
}

Connection::Event Connection::Management(const Header& h, std::string_view content, std::string* reply) {
  if (h.type != kGetValues) {
    std::string body(8, '\0');
    body[0] = static_cast<char>(h.type);
    AppendRecord(reply, kUnknownType, 0, body);
    return Event::kNeedMore;
  }
  NameValues asked;
  if (!DecodeNameValues(content, &asked)) return Event::kClose;
  std::string answer;
  for (const auto& [name, ignored] : asked) {
    // One connection at a time, one request on it.
    if (name == "FCGI_MAX_CONNS" || name == "FCGI_MAX_REQS") AppendNameValue(&answer, name, "1");
    if (name == "FCGI_MPXS_CONNS") AppendNameValue(&answer, name, "0");
  }
  AppendRecord(reply, kGetValuesResult, 0, answer);
  return Event::kNeedMore;
}

Connection::Event Connection::Refuse(const char* status, std::string* reply) {
  std::string text = std::string("Status: ") + status + "\nContent-Type: text/plain\n\n" + status + "\n";
  AppendStream(reply, kStdout, active_.id, text);
  AppendEndRequest(reply, active_.id, 0, kRequestComplete);
  // The rest of the request is still coming: it is read and left alone until the web server,
  // which has the answer, closes. Closing first would make it fail on its writes and lose the
  // answer.
  EndActive();
  return Event::kNeedMore;
}

Connection::Event Connection::EndActive() {
  bool keep = active_.keepConnection;
  active_ = Request{};
  params_.clear();
  state_ = State::kIdle;
  return keep ? Event::kNeedMore : Event::kClose;
}

Request Connection::TakeRequest() {
  Request r = std::move(active_);
  active_ = Request{.id = r.id, .keepConnection = r.keepConnection};
  return r;
}

bool Connection::Answer(const Request& request, std::string_view output, std::string* reply) {
  AppendStream(reply, kStdout, request.id, output);
  AppendEndRequest(reply, request.id, 0, kRequestComplete);
  active_ = Request{};
  state_ = State::kIdle;
  return request.keepConnection;
}

}  // namespace webgate::fcgi
