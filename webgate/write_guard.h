// Whether a setv.qrl request may write, from what the browser says of where the request comes
// from (the Sec-Fetch-* request headers, which a page cannot set or forge in a browser).
//
// Any page the operator opens can make the browser send a GET in the background (an image, a
// script, a fetch, a frame); such a request must not change a chamber's set points. A link or
// form of another page that the user follows (a supervision portal linking to each chamber's
// settings) is a top-level navigation and keeps working.
//
// - No Sec-Fetch-Site (curl, scripts, older browsers): written, as before.
// - "same-origin" (the settings page's own forms) and "none" (typed, bookmarked): written.
// - Any other site ("cross-site", and "same-site" too: another host or port of the same domain or
//   address, which on a lab network may be any device, is no more trusted than another site):
//   written only for a top-level navigation, Sec-Fetch-Mode "navigate" with Sec-Fetch-Dest
//   "document".
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace webgate {

// The headers as the web server gives them to a CGI (HTTP_SEC_FETCH_SITE, _MODE, _DEST); empty
// when absent.
struct FetchMetadata {
  std::string site;
  std::string mode;
  std::string dest;
};

bool MayWrite(const FetchMetadata& fetch);

// The origin a refused request came from: the Origin header, else the scheme, host and port of
// the Referer; "" when the browser gave neither. Only printable ASCII is kept, at most 100
// characters, so that the journal line stays one readable line.
std::string RequestOrigin(std::string_view originHeader, std::string_view referer);

// The journal line of a refused write: the variables asked for (as received), the headers and
// the origin.
std::string RefusalText(const FetchMetadata& fetch, std::string_view origin,
                        const std::vector<std::string>& names);

}  // namespace webgate
