#include "chanmgr/chanctl_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/number_text.h"

namespace chanmgr {
namespace {

float FloatOf(const char* raw) {
  float f;
  std::memcpy(&f, raw, sizeof(f));
  return f;
}

std::string Number(float f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  return plat::FloatText(f);
}

// One value a line: a line break or another control character in a text is shown escaped.
std::string EscapeControls(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", u);
      out += esc;
    }
  }
  return out;
}

}  // namespace

std::string TypeName(int type) {
  switch (type) {
    case kTypeOnOff:
      return "onoff";
    case kTypeNumeric:
      return "num";
    case kTypeText:
      return "text";
    default:
      return std::to_string(type);
  }
}

int TypeFromName(std::string_view name) {
  if (name == "onoff") return kTypeOnOff;
  if (name == "num") return kTypeNumeric;
  if (name == "text") return kTypeText;
  return 0;
}

std::string ValueText(int type, const char* raw) {
  if (type == kTypeText) return EscapeControls(plat::Cp1252ToUtf8(raw));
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
  return "{\"name\":" + JsonString(name) + ",\"type\":\"" + TypeName(type) + "\",\"value\":" + value +
         ",\"state\":" + std::to_string(state) + "}";
}

std::optional<float> ParseNumber(const std::string& text) { return plat::ParseFiniteFloat(text); }

}  // namespace chanmgr
