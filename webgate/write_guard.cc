#include "webgate/write_guard.h"

namespace webgate {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Outside text made one short printable line.
std::string Printable(std::string_view s, size_t room) {
  std::string out;
  for (char c : s.substr(0, room)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (s.size() > room) out += "...";
  return out;
}

}  // namespace

bool MayWrite(const FetchMetadata& fetch) {
  std::string site = Lower(fetch.site);
  if (site.empty() || site == "same-origin" || site == "none") return true;
  return Lower(fetch.mode) == "navigate" && Lower(fetch.dest) == "document";
}

std::string RequestOrigin(std::string_view originHeader, std::string_view referer) {
  if (!originHeader.empty() && originHeader != "null") return Printable(originHeader, 100);
  size_t scheme = referer.find("://");
  if (scheme == std::string_view::npos) return {};
  size_t path = referer.find_first_of("/?#", scheme + 3);
  return Printable(referer.substr(0, path), 100);
}

std::string RefusalText(const FetchMetadata& fetch, std::string_view origin,
                        const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return "setv.qrl from another site not written (Sec-Fetch-Site " + Printable(fetch.site, 20) +
         ", mode " + Printable(fetch.mode, 20) + ", dest " + Printable(fetch.dest, 20) +
         ", origin " + (origin.empty() ? std::string("not given") : std::string(origin)) +
         "): " + Printable(list.empty() ? "no variable" : list, 300);
}

}  // namespace webgate
