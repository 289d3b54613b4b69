#include "webgate/values_json.h"

#include <cstdio>
#include <optional>

#include "chanmgr/chanmgr.h"
#include "platform/codepage.h"

namespace webgate {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX and '+' decoded; a '%' without two hex digits stays as it is.
std::string UrlDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    int high = i + 2 < text.size() && text[i] == '%' ? HexDigit(text[i + 1]) : -1;
    int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The value of parameter `key` of the query string, still encoded; empty when absent.
std::string_view QueryParameter(std::string_view uri, std::string_view key) {
  size_t question = uri.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view rest = uri.substr(question + 1);
  while (!rest.empty()) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=') {
      return pair.substr(key.size() + 1);
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return {};
}

std::string AsVariableName(std::string_view encoded) {
  std::optional<std::string> name = plat::Utf8ToCp1252Exact(UrlDecoded(encoded));
  if (!name || name->size() > static_cast<size_t>(kMaxNameLength)) return {};
  return *name;
}

std::string Entry(const std::string& asked, const VariableReading& v) {
  std::string out = "{\"name\":" + JsonString(asked);
  if (v.type < 1 || v.type > 3 || (v.result != 1 && v.result != 2)) return out + ",\"exists\":false}";
  out += ",\"type\":" + std::to_string(v.type);
  out += v.result == 1 ? ",\"valid\":true" : ",\"valid\":false";
  if (v.type == 3) return out + ",\"text\":" + JsonString(v.text) + "}";
  std::string number = ShortestNumber(v.number);
  return out + ",\"value\":" + (number.empty() ? "null" : number) + "}";
}

}  // namespace

std::vector<std::string> RequestedNames(std::string_view uri) {
  std::vector<std::string> names;
  std::string_view list = QueryParameter(uri, "names");
  while (!list.empty() && names.size() < kMaxRequestedNames) {
    size_t comma = list.find(',');
    names.push_back(AsVariableName(list.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    list = list.substr(comma + 1);
  }
  return names;
}

std::string JsonString(std::string_view cp1252) {
  std::string out = "\"";
  for (char c : plat::Cp1252ToUtf8(cp1252)) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ValuesJson(const std::vector<std::string>& requested,
                       const std::vector<VariableReading>& vars, double unixTime) {
  char time[40];
  std::snprintf(time, sizeof time, "%.3f", unixTime);
  std::string out = std::string("{\"time\":") + time + ",\"values\":[";
  for (size_t i = 0; i < requested.size() && i < vars.size(); ++i) {
    if (i > 0) out += ",";
    out += Entry(requested[i], vars[i]);
  }
  return out + "]}";
}

}  // namespace webgate
