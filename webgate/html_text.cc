#include "webgate/html_text.h"

#include <string>

namespace webgate {

void AppendHtmlSafe(std::string& out, std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (byte >= 128) {
          out += "&#" + std::to_string(byte) + ";";
        } else {
          out += c;
        }
    }
  }
}

std::string WithNotice(std::string_view page, std::string_view text) {
  std::string notice = "<p class=\"webgate-notice\" style=\"color:#a00;font-weight:bold\">";
  AppendHtmlSafe(notice, text);
  notice += "</p>";
  size_t at = 0;
  for (size_t i = page.find('<'); i != std::string_view::npos; i = page.find('<', i + 1)) {
    std::string_view tag = page.substr(i + 1, 5);
    bool body = tag.size() == 5 && (tag[0] | 0x20) == 'b' && (tag[1] | 0x20) == 'o' &&
                (tag[2] | 0x20) == 'd' && (tag[3] | 0x20) == 'y' &&
                (tag[4] == '>' || tag[4] == ' ' || tag[4] == '\t' || tag[4] == '\n' || tag[4] == '\r');
    if (!body) continue;
    size_t close = page.find('>', i);
    if (close != std::string_view::npos) at = close + 1;
    break;
  }
  return std::string(page.substr(0, at)) + notice + std::string(page.substr(at));
}

}  // namespace webgate
