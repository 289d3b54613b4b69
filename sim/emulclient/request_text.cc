#include "sim/emulclient/request_text.h"

#include "platform/codepage.h"

namespace emulclient {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> RequestBytes(std::string_view typed, std::string* error) {
  std::string text = plat::Utf8ToCp1252(typed);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 == text.size()) return out;  // a final lone backslash: no CR
    char e = text[++i];
    if (e == 'r')
      out += '\r';
    else if (e == 'n')
      out += '\n';
    else if (e == 't')
      out += '\t';
    else if (e == '\\')
      out += '\\';
    else if (e == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      *error = "bad escape \\" + std::string(1, e) + " (use \\r \\n \\t \\\\ or \\xHH)";
      return std::nullopt;
    }
  }
  return out + '\r';
}

}  // namespace emulclient
