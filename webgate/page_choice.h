// Which page a request shows: the request name in the web server's first argument and, for the
// data page, the equipment kind told by a marker file "<name>.id" in the parent folder.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace webgate {

struct RequestPlan {
  bool applyQuery = false;   // setv.qrl: write the query string's variables first
  bool dataPage = false;     // data.qrl: the template depends on the equipment kind
  std::string templateName;  // settings.html, or empty (data page, or no page at all)
};

// The request names are looked for anywhere in the lower-cased argument, in the order setv.qrl,
// data.qrl, settings.qrl; setv.qrl and settings.qrl show settings.html even when data.qrl is
// there too. A request for none of them shows no page.
RequestPlan PlanRequest(std::string_view firstArgument);

// The data page's template from the names of the marker files found (the first counts):
// "pcchoc" gives pcchoc.html, a name starting with "pch" pch.html, any other pc.html, no marker
// pch.html. Names compare without case; the ".id" extension is left out.
std::string DataTemplate(const std::vector<std::string>& markerNames);

}  // namespace webgate
