#include "chanmgr/chanctl_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"

namespace chanmgr {
namespace {

float FloatOf(const char* raw) {
  float f;
  std::memcpy(&f, raw, sizeof(f));
  return f;
}

std::string Number(float f) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(f));
  return buf;
}

}  // namespace

std::string TypeName(int type) {
  switch (type) {
    case kTypeOnOff: return "onoff";
    case kTypeNumeric: return "num";
    case kTypeText: return "text";
    default: return std::to_string(type);
  }
}

int TypeFromName(std::string_view name) {
  if (name == "onoff") return kTypeOnOff;
  if (name == "num") return kTypeNumeric;
  if (name == "text") return kTypeText;
  return 0;
}

std::string ValueText(int type, const char* raw) {
  if (type == kTypeText) return plat::Cp1252ToUtf8(raw);
  return Number(FloatOf(raw));
}

std::string GetLine(const char* name, int type, const char* raw, int state) {
  std::string line = plat::Cp1252ToUtf8(name) + " = " + ValueText(type, raw);
  if (state == kInError) line += " [error]";
  return line;
}

std::string JsonString(std::string_view cp1252) {
  std::string out = "\"";
  for (char c : plat::Cp1252ToUtf8(cp1252)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof(esc), "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonLine(const char* name, int type, const char* raw, int state) {
  std::string value;
  if (type == kTypeText) {
    value = JsonString(raw);
  } else {
    float f = FloatOf(raw);
    value = std::isfinite(f) ? Number(f) : "null";
  }
  return "{\"name\":" + JsonString(name) + ",\"type\":\"" + TypeName(type) +
         "\",\"value\":" + value + ",\"state\":" + std::to_string(state) + "}";
}

std::optional<float> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  float f = std::strtof(text.c_str(), &end);
  if (*end != 0) return std::nullopt;
  return f;
}

}  // namespace chanmgr
