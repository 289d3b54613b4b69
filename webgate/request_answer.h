// One web request from its start to its answer, the same whether the web server runs Webgate
// for each request (CGI) or sends it the requests over a connection (FastCGI).
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace webgate {

// A variable of the request as the web server gives it (a CGI's environment, a FastCGI
// request's params: REQUEST_URI, HTTP_SEC_FETCH_SITE, ...); null when the request has none.
using RequestVariable = std::function<const char*(const char* name)>;

// The whole answer, header included, of the request for requestFile (the CGI's first argument:
// the request file's path; "" for none), run in the request file's folder. Writes setv.qrl's
// variables, and says on standard error (the web server's log) why the table cannot be read or
// why a write was refused. No page reads a request body: setv.qrl takes its writes from the
// query string.
std::string AnswerRequest(std::string_view requestFile, const RequestVariable& variable);

}  // namespace webgate
