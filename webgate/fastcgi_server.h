// Webgate as a FastCGI responder: one process that answers request after request on the
// listening socket the web server handed down (lighttpd's mod_fastcgi with bin-path), each with
// the CGI's own code (request_answer.h), in the request file's folder as a CGI runs.
//
// The table is attached once, at the start (or at the first request that finds a manager). A
// process keeps the table it attached: once that manager ends, its table is closed for good
// (the indexes of a table mean nothing in the next one). So when the table it had is closed and
// a connection waits, the process starts afresh (same program, same process id, the listening
// socket kept, the connection still queued on it), and the new start serves that connection
// from the manager then running, or, when none runs, with the CGI's answer for that case. It
// does not end instead: the web server would refuse requests (503) until it noticed and started
// another one.
#pragma once
#include <string>
#include <vector>

#include "platform/listen_socket.h"

namespace webgate {

// Serves until the socket fails; gives the exit code (1). restartArgs start the program afresh.
int ServeFastCgi(plat::InheritedListener& listener, const std::vector<std::string>& restartArgs);

}  // namespace webgate
