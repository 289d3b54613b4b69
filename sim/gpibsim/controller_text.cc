#include "sim/gpibsim/controller_text.h"

#include <charconv>
#include <cstdio>

#include "platform/codepage.h"

namespace gpibsim {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Simple(char c) {
  switch (c) {
    case 'r': return '\r';
    case 'n': return '\n';
    case 't': return '\t';
    case '0': return '\0';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'e': return '\x1b';
    case '\\': return '\\';
    case '"': return '"';
    case '\'': return '\'';
    default: return 1;  // not a simple escape
  }
}

bool Number(std::string_view text, int low, int high, int* out) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
  *out = v;
  return true;
}

Command Bad(std::string error) {
  Command c;
  c.kind = Command::Bad;
  c.error = std::move(error);
  return c;
}

}  // namespace

bool DecodeEscapes(std::string_view text, std::string* out, std::string* error) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
      continue;
    }
    if (++i == text.size()) return *error = "a '\\' ends the text (write \\\\ for one)", false;
    char s = Simple(text[i]);
    if (s != 1) {
      out->push_back(s);
      continue;
    }
    if (text[i] != 'x') return *error = std::string("unknown escape \\") + text[i], false;
    int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (hi < 0) return *error = "\\x needs hexadecimal digits", false;
    int v = hi;
    ++i;
    if (i + 1 < text.size() && HexDigit(text[i + 1]) >= 0) v = v * 16 + HexDigit(text[++i]);
    out->push_back(static_cast<char>(v));
  }
  return true;
}

std::string ShowBytes(std::string_view cp1252) {
  std::string out;
  std::string plain;
  auto flush = [&] {
    out += plat::Cp1252ToUtf8(plain);
    plain.clear();
  };
  for (char c : cp1252) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F && c != '\\') {
      plain.push_back(c);
      continue;
    }
    flush();
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  flush();
  return out;
}

Command ParseCommand(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  size_t space = line.find(' ');
  std::string_view word = line.substr(0, space);
  std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  Command c;
  if (word == "write" || word == "send") {
    c.kind = word == "write" ? Command::Write : Command::Send;
    std::string error;
    if (!DecodeEscapes(plat::Utf8ToCp1252(rest), &c.bytes, &error)) return Bad(error);
    if (c.bytes.empty()) return Bad(std::string(word) + " needs a text");
    return c;
  }
  if (word == "read" || word == "status" || word == "help" || word == "quit") {
    if (rest.find_first_not_of(" \t") != std::string_view::npos)
      return Bad(std::string(word) + " takes nothing after it");
    c.kind = word == "read" ? Command::Read : word == "status" ? Command::Status
           : word == "help" ? Command::Help : Command::Quit;
    return c;
  }
  if (word == "address") {
    c.kind = Command::Address;
    if (!Number(rest, 0, 30, &c.number)) return Bad("address wants a primary address 0-30");
    return c;
  }
  if (word == "timeout") {
    c.kind = Command::Timeout;
    if (!Number(rest, 1, 3600000, &c.number)) return Bad("timeout wants milliseconds, 1-3600000");
    return c;
  }
  if (word == "eos") {
    c.kind = Command::Eos;
    if (rest == "none") return c;
    if (!Number(rest, 0, 255, &c.number)) return Bad("eos wants a byte 0-255 or none");
    return c;
  }
  return Bad("unknown command '" + std::string(word) + "' (help lists them)");
}

const char* const kCommandHelp =
    "write TEXT   address the board to listen and send TEXT, EOI with the last byte\n"
    "send TEXT    the same without EOI\n"
    "read         address the board to talk and read until EOI, the end byte or the time-out\n"
    "address N    the board's primary address to use from now on (0-30)\n"
    "timeout MS   the controller's time-out\n"
    "eos N|none   the byte that also ends a read (decimal)\n"
    "status       the board: online and its settings, or offline\n"
    "quit         end (as does the end of the input)\n"
    "TEXT may hold C escapes: \\r \\n \\t \\\\ \\xNN ...\n";

}  // namespace gpibsim
