#include "platform/comm_dcb.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace plat {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "COM2:" or "COM2 " in front of the definition names the device; it is not part of it.
std::string_view SkipDeviceName(std::string_view s) {
  s = Trim(s);
  if (s.size() < 4 || !EqualsNoCase(s.substr(0, 3), "COM") || !std::isdigit(static_cast<unsigned char>(s[3])))
    return s;
  size_t i = 3;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  if (i == s.size()) return std::string_view();
  if (s[i] != ':' && !IsBlank(s[i])) return s;
  return Trim(s.substr(i + 1));
}

std::optional<uint32_t> ParseNumber(std::string_view s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  return v;
}

std::optional<uint32_t> ParseBaud(std::string_view s) {
  auto v = ParseNumber(s);
  if (!v || *v == 0) return std::nullopt;
  switch (s.size() == 2 ? *v : 0) {
    case 11: return 110;
    case 15: return 150;
    case 30: return 300;
    case 60: return 600;
    case 12: return 1200;
    case 24: return 2400;
    case 48: return 4800;
    case 96: return 9600;
    case 19: return 19200;
    default: return v;
  }
}

std::optional<Parity> ParseParity(std::string_view s) {
  if (s.size() != 1) return std::nullopt;
  switch (std::toupper(static_cast<unsigned char>(s[0]))) {
    case 'N': return Parity::None;
    case 'O': return Parity::Odd;
    case 'E': return Parity::Even;
    case 'M': return Parity::Mark;
    case 'S': return Parity::Space;
    default: return std::nullopt;
  }
}

std::optional<uint8_t> ParseDataBits(std::string_view s) {
  auto v = ParseNumber(s);
  if (!v || *v < 5 || *v > 8) return std::nullopt;
  return static_cast<uint8_t>(*v);
}

std::optional<StopBits> ParseStopBits(std::string_view s) {
  if (s == "1") return StopBits::One;
  if (s == "1.5") return StopBits::OneHalf;
  if (s == "2") return StopBits::Two;
  return std::nullopt;
}

std::optional<bool> ParseOnOff(std::string_view s) {
  if (EqualsNoCase(s, "on")) return true;
  if (EqualsNoCase(s, "off")) return false;
  return std::nullopt;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Assigns the parsed value of field f to *out when f is not empty; false when it does not parse.
template <typename T, typename Parser>
bool Field(std::string_view f, Parser parse, T* out) {
  f = Trim(f);
  if (f.empty()) return true;
  auto v = parse(f);
  if (!v) return false;
  *out = static_cast<T>(*v);
  return true;
}

bool ParseShort(std::string_view s, Dcb* d) {
  auto f = Split(s, ',');
  if (f.size() > 5 || Trim(f[0]).empty()) return false;
  if (!Field(f[0], ParseBaud, &d->baudRate)) return false;
  if (f.size() > 1 && !Field(f[1], ParseParity, &d->parity)) return false;
  if (f.size() > 2 && !Field(f[2], ParseDataBits, &d->byteSize)) return false;
  if (f.size() > 3 && !Field(f[3], ParseStopBits, &d->stopBits)) return false;
  if (f.size() > 4) {
    std::string_view retry = Trim(f[4]);
    if (EqualsNoCase(retry, "x")) {
      d->outX = d->inX = true;
    } else if (EqualsNoCase(retry, "p")) {
      d->outxCtsFlow = true;
      d->dtrControl = DtrControl::Handshake;
    } else if (!retry.empty() && !EqualsNoCase(retry, "e") && !EqualsNoCase(retry, "b") &&
               !EqualsNoCase(retry, "r") && !EqualsNoCase(retry, "n")) {
      return false;
    }
  }
  return true;
}

bool ParseLongItem(std::string_view key, std::string_view value, Dcb* d) {
  if (EqualsNoCase(key, "baud")) return Field(value, ParseBaud, &d->baudRate);
  if (EqualsNoCase(key, "parity")) return Field(value, ParseParity, &d->parity);
  if (EqualsNoCase(key, "data")) return Field(value, ParseDataBits, &d->byteSize);
  if (EqualsNoCase(key, "stop")) return Field(value, ParseStopBits, &d->stopBits);
  if (EqualsNoCase(key, "to")) return ParseOnOff(value).has_value();  // a time-out, not a DCB field
  if (EqualsNoCase(key, "xon")) {
    auto v = ParseOnOff(value);
    if (v) d->outX = d->inX = *v;
    return v.has_value();
  }
  if (EqualsNoCase(key, "odsr")) return Field(value, ParseOnOff, &d->outxDsrFlow);
  if (EqualsNoCase(key, "octs")) return Field(value, ParseOnOff, &d->outxCtsFlow);
  if (EqualsNoCase(key, "idsr")) return Field(value, ParseOnOff, &d->dsrSensitivity);
  if (EqualsNoCase(key, "dtr")) {
    if (EqualsNoCase(value, "hs")) return (d->dtrControl = DtrControl::Handshake), true;
    auto v = ParseOnOff(value);
    if (v) d->dtrControl = *v ? DtrControl::Enable : DtrControl::Disable;
    return v.has_value();
  }
  if (EqualsNoCase(key, "rts")) {
    if (EqualsNoCase(value, "hs")) return (d->rtsControl = RtsControl::Handshake), true;
    if (EqualsNoCase(value, "tg")) return (d->rtsControl = RtsControl::Toggle), true;
    auto v = ParseOnOff(value);
    if (v) d->rtsControl = *v ? RtsControl::Enable : RtsControl::Disable;
    return v.has_value();
  }
  return false;
}

bool ParseLong(std::string_view s, Dcb* d) {
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    std::string_view item = s.substr(start, i - start);
    if (item.empty()) break;
    size_t eq = item.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == item.size()) return false;
    if (!ParseLongItem(item.substr(0, eq), item.substr(eq + 1), d)) return false;
  }
  return true;
}

}  // namespace

bool BuildCommDCB(std::string_view def, Dcb* dcb) {
  std::string_view s = SkipDeviceName(def);
  if (s.empty()) return false;
  Dcb d = *dcb;
  d.outX = d.inX = d.outxCtsFlow = d.outxDsrFlow = false;
  bool ok = s.find('=') != std::string_view::npos ? ParseLong(s, &d) : ParseShort(s, &d);
  if (ok) *dcb = d;
  return ok;
}

}  // namespace plat
