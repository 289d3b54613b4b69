// The answers of Webgate that are not one of the chamber's page templates: values.qrl (JSON for
// live pages, see values_json.h), metrics.qrl (Prometheus text, see metrics_text.h) and
// overview.qrl (the supervision PC's equipment list, see overview_page.h; the links to the
// equipment's own pages come from the [Links] section of ../links.ini, PREFIX=URL).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace webgate {

// The whole CGI answer, header included, or nullopt when the request (the web server's first
// argument, looked at without case) names none of them.
std::optional<std::string> AnswerDataRequest(std::string_view firstArgument, const char* requestUri);

}  // namespace webgate
