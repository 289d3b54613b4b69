#include "gateway/protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool StartsWith(std::string_view text, const char* prefix) { return text.substr(0, 2) == prefix; }

std::string NumericText(const SetValue& v) {
  char text[64];
  if (v.ramping)
    std::snprintf(text, sizeof text, "%g,%i,%g,%i", double(v.value), v.flag, double(v.second), v.difference);
  else
    std::snprintf(text, sizeof text, "%.11g,%i,0,0", double(v.value), v.flag);
  return text;
}

}  // namespace

std::string PipePath(const std::string& computer) {
  std::string path = !computer.empty() && computer[0] == '\\' ? computer : "\\\\" + computer;
  return path + "\\pipe\\" + kPipeName;
}

// A message of no bytes may come without a buffer.
std::string TextOf(const char* message, size_t size) {
  return size ? std::string(message, strnlen(message, size)) : std::string();
}

Request KindOf(std::string_view text) {
  if (StartsWith(text, kSetPrefix)) return Request::Set;
  if (StartsWith(text, kListRequest)) return Request::List;
  if (StartsWith(text, kChangesRequest)) return Request::Changes;
  return Request::None;
}

std::string FormatSetRequest(const SetValue& v) {
  std::string_view name(v.name);
  name.remove_prefix(std::min(name.size(), size_t(v.skip < 0 ? 0 : v.skip)));
  if (v.type == kTypeText) return TextSetRequest(name, v.text);
  std::string out = std::string(kSetPrefix).append(name) + "=";
  if (v.type == kTypeOnOff || v.type == kTypeNumeric) out += NumericText(v);
  return out;
}

std::string TextSetRequest(std::string_view name, std::string_view text) {
  return std::string(kSetPrefix).append(name).append("=\"").append(text).append("\"");
}

SetParse ParseSetRequest(std::string_view request, std::string* name, std::string* value) {
  std::string_view text = request.substr(std::min(request.size(), size_t(2)));
  if (text.size() > kMaxSetText) return SetParse::TooLong;
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return SetParse::NoEquals;
  name->assign(text.substr(0, eq));
  value->assign(text.substr(eq + 1));
  return SetParse::Ok;
}

bool ParseNumericValue(const char* text, float* value, uint8_t* flag, float* second, int32_t* difference) {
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

std::string ListReplyHeader(size_t count, int session) {
  return kListRequest + std::to_string(count) + "session:" + std::to_string(session) + '\0';
}

std::string ChangesReplyHeader(size_t count) { return kChangesRequest + std::to_string(count) + '\0'; }

bool Answers(const char* reply, size_t len, const char* request) {
  return len >= 2 && reply[0] == request[0] && reply[1] == request[1];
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
  std::string text = TextOf(reply, len);
  size_t at = text.find("session:");
  if (at == std::string::npos) return 0;
  return std::atoi(text.c_str() + at + 8);
}

std::string FieldName(const char (&field)[25]) { return std::string(field, strnlen(field, 24)); }

}  // namespace gateway
