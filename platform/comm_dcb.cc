#include "platform/comm_dcb.h"

#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/text.h"

namespace plat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}



// A decimal number of 32 bits at most.
std::optional<uint32_t> ParseNumber(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

// Any 32-bit rate, 0 included: what the port can run at is decided when it is configured.
std::optional<uint32_t> ParseBaud(std::string_view s) {
  auto v = ParseNumber(s);
  if (!v) return std::nullopt;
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
  switch (Cp1252Upper(s[0])) {
    case 'N': return Parity::None;
    case 'O': return Parity::Odd;
    case 'E': return Parity::Even;
    case 'M': return Parity::Mark;
    case 'S': return Parity::Space;
    default: return std::nullopt;
  }
}

std::optional<uint8_t> ParseDataBits(std::string_view s) {
  if (s.size() != 1 || s[0] < '5' || s[0] > '8') return std::nullopt;
  return static_cast<uint8_t>(s[0] - '0');
}

std::optional<StopBits> ParseStopBits(std::string_view s) {
  if (s == "1") return StopBits::One;
  if (s == "1.5") return StopBits::OneHalf;
  if (s == "2") return StopBits::Two;
  return std::nullopt;
}

std::optional<bool> ParseOnOff(std::string_view s) {
  if (Cp1252EqualNoCase(s, "on")) return true;
  if (Cp1252EqualNoCase(s, "off")) return false;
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

// Assigns the parsed value of a short-form field when it is not empty; false when it does not parse.
template <typename T, typename Parser>
bool Field(std::string_view f, Parser parse, T* out) {
  f = TrimBlanks(f);
  if (f.empty()) return true;
  auto v = parse(f);
  if (!v) return false;
  *out = static_cast<T>(*v);
  return true;
}

// The short form's last field: "x" software flow control, "p" hardware handshake; the letters
// e, b, r and n (the other retry choices of the mode command) ask for none.
bool ApplyRetry(std::string_view retry, Dcb* d) {
  if (retry.empty()) return true;
  if (retry.size() != 1) return false;
  switch (Cp1252Upper(retry[0])) {
    case 'X':
      d->outX = d->inX = true;
      return true;
    case 'P':
      d->outxCtsFlow = d->outxDsrFlow = true;
      d->dtrControl = DtrControl::Handshake;
      d->rtsControl = RtsControl::Handshake;
      return true;
    case 'E':
    case 'B':
    case 'R':
    case 'N':
      return true;
    default:
      return false;
  }
}

// "baud,parity,data,stop,retry": every field but the rate may be left out, blanks around them
// are allowed. The form always sets the flow control: none, unless the retry field asks for it.
bool ParseShort(std::string_view s, Dcb* d) {
  auto f = Split(s, ',');
  if (f.size() > 5 || TrimBlanks(f[0]).empty()) return false;
  if (!Field(f[0], ParseBaud, &d->baudRate)) return false;
  if (f.size() > 1 && !Field(f[1], ParseParity, &d->parity)) return false;
  if (f.size() > 2 && !Field(f[2], ParseDataBits, &d->byteSize)) return false;
  if (f.size() > 3 && !Field(f[3], ParseStopBits, &d->stopBits)) return false;
  d->outX = d->inX = d->outxCtsFlow = d->outxDsrFlow = false;
  d->dtrControl = DtrControl::Enable;
  d->rtsControl = RtsControl::Enable;
  return f.size() <= 4 || ApplyRetry(TrimBlanks(f[4]), d);
}

template <typename T, typename Parser>
bool Assign(std::string_view value, Parser parse, T* out) {
  auto v = parse(value);
  if (v) *out = static_cast<T>(*v);
  return v.has_value();
}

std::optional<DtrControl> ParseDtr(std::string_view s) {
  if (Cp1252EqualNoCase(s, "hs")) return DtrControl::Handshake;
  auto on = ParseOnOff(s);
  if (!on) return std::nullopt;
  return *on ? DtrControl::Enable : DtrControl::Disable;
}

std::optional<RtsControl> ParseRts(std::string_view s) {
  if (Cp1252EqualNoCase(s, "hs")) return RtsControl::Handshake;
  if (Cp1252EqualNoCase(s, "tg")) return RtsControl::Toggle;
  auto on = ParseOnOff(s);
  if (!on) return std::nullopt;
  return *on ? RtsControl::Enable : RtsControl::Disable;
}

bool ParseLongItem(std::string_view key, std::string_view value, Dcb* d) {
  auto is = [key](const char* name) { return Cp1252EqualNoCase(key, name); };
  if (is("baud")) return Assign(value, ParseBaud, &d->baudRate);
  if (is("parity")) return Assign(value, ParseParity, &d->parity);
  if (is("data")) return Assign(value, ParseDataBits, &d->byteSize);
  if (is("stop")) return Assign(value, ParseStopBits, &d->stopBits);
  if (is("to")) return ParseOnOff(value).has_value();  // a time-out, not a field of the block
  if (is("xon")) {
    bool on = false;
    if (!Assign(value, ParseOnOff, &on)) return false;
    d->outX = d->inX = on;
    return true;
  }
  if (is("odsr")) return Assign(value, ParseOnOff, &d->outxDsrFlow);
  if (is("octs")) return Assign(value, ParseOnOff, &d->outxCtsFlow);
  if (is("idsr")) return Assign(value, ParseOnOff, &d->dsrSensitivity);
  if (is("dtr")) return Assign(value, ParseDtr, &d->dtrControl);
  if (is("rts")) return Assign(value, ParseRts, &d->rtsControl);
  return false;
}

// "key=value" items separated by blanks, no blank around '='; only the named fields change.
bool ParseLong(std::string_view s, Dcb* d) {
  for (s = SkipBlanks(s); !s.empty(); s = SkipBlanks(s)) {
    size_t end = 0;
    while (end < s.size() && !IsBlank(s[end])) ++end;
    std::string_view item = s.substr(0, end);
    s.remove_prefix(end);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    if (!ParseLongItem(item.substr(0, eq), item.substr(eq + 1), d)) return false;
  }
  return true;
}

// "COMn:" (blanks allowed before and after the colon) or "COMn " in front of the definition
// names the device and is skipped; port 0 does not exist. nullopt when the name is invalid.
std::optional<std::string_view> SkipDeviceName(std::string_view s) {
  if (!StartsWithNoCase(s, "COM") || s.size() < 4 || !IsDigit(s[3])) return s;
  size_t i = 3;
  uint64_t port = 0;
  while (i < s.size() && IsDigit(s[i])) {
    port = port * 10 + static_cast<uint64_t>(s[i++] - '0');
    if (port > 0xFFFFFFFFu) return std::nullopt;
  }
  if (port == 0) return std::nullopt;
  std::string_view rest = SkipBlanks(s.substr(i));
  if (i < s.size() && !IsBlank(s[i]) && (rest.empty() || rest.front() != ':')) return s;
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  return SkipBlanks(rest);
}

}  // namespace

bool BuildCommDCB(std::string_view def, Dcb* dcb) {
  if (def.empty() || IsBlank(def.front())) return false;
  auto s = SkipDeviceName(def);
  if (!s || s->empty()) return false;
  Dcb d = *dcb;
  bool ok = IsDigit(s->front()) ? ParseShort(*s, &d) : ParseLong(*s, &d);
  if (ok) *dcb = d;
  return ok;
}

std::string LineSettingsProblem(const Dcb& d) {
  if (d.baudRate == 0) return "a baud rate of 0";
  if (d.byteSize < 5 || d.byteSize > 8) return std::to_string(d.byteSize) + " data bits";
  if (d.stopBits == StopBits::OneHalf && d.byteSize != 5)
    return "1.5 stop bits with " + std::to_string(d.byteSize) + " data bits (only with 5)";
  if (d.stopBits == StopBits::Two && d.byteSize == 5) return "2 stop bits with 5 data bits";
  return std::string();
}

}  // namespace plat
