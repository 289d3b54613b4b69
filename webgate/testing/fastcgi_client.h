// Webgate as a FastCGI responder without a web server: started as lighttpd's mod_fastcgi starts
// it (a listening Unix socket of the test on its standard input), and a client that speaks the
// FastCGI records to it as lighttpd would.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/child_process.h"
#include "webgate/fastcgi_records.h"

namespace webgate_testing {

class FastCgiResponder {
 public:
  // Starts Webgate of the build (args after the program name) in folder, its output appended to
  // folder/webgate.log, with a socket folder/fcgi.sock listening on its standard input.
  explicit FastCgiResponder(const std::string& folder, std::vector<std::string> args = {});
  bool Started() const { return process_ && process_->Started(); }
  int Pid() const { return process_ ? process_->Pid() : -1; }
  const std::string& SocketPath() const { return socket_; }
  plat::testing::ChildProcess& Process() { return *process_; }
  std::string Log() const;

 private:
  std::string socket_;
  std::string log_;
  std::optional<plat::testing::ChildProcess> process_;
};

struct FastCgiRecord {
  webgate::fcgi::Header header;
  std::string content;
};

// What came back for one request.
struct FastCgiReply {
  std::string output;             // the STDOUT stream
  bool ended = false;             // END_REQUEST came
  uint32_t appStatus = 0;         // its appStatus
  uint8_t protocolStatus = 0xFF;  // its protocolStatus
};

// A connection to a responder's socket; reads give up after a minute, so that a responder that
// hangs fails the test instead of holding it.
class FastCgiClient {
 public:
  explicit FastCgiClient(const std::string& socketPath);
  ~FastCgiClient();
  FastCgiClient(const FastCgiClient&) = delete;
  FastCgiClient& operator=(const FastCgiClient&) = delete;

  bool Connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // The next record; nullopt when the responder closed the connection (or it timed out).
  std::optional<FastCgiRecord> Read();
  // The records of request id up to its END_REQUEST (or the end of the connection).
  FastCgiReply ReadReply(uint16_t id);
  // Sends the whole request (see RequestRecords) and reads its reply.
  FastCgiReply Ask(uint16_t id, const webgate::fcgi::NameValues& params, bool keep = false);
  // true when the responder closed the connection, with nothing more sent.
  bool ClosedByResponder();

 private:
  bool ReadExactly(std::string* out, size_t size);
  int fd_ = -1;
};

// BEGIN_REQUEST (role responder, FCGI_KEEP_CONN with keep), the PARAMS stream and the STDIN
// stream of one request.
std::string RequestRecords(uint16_t id, const webgate::fcgi::NameValues& params, std::string_view body = {},
                           bool keep = false);

}  // namespace webgate_testing
