// The FastCGI record layer (protocol version 1) as a responder that serves one request at a time
// per connection: record headers, name-value pairs, and a connection's state that assembles a
// request's PARAMS and STDIN streams and formats its answer. No I/O: bytes in, bytes out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webgate::fcgi {

constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 8;
constexpr size_t kMaxContent = 65535;

enum RecordType : uint8_t {
  kBeginRequest = 1,
  kAbortRequest = 2,
  kEndRequest = 3,
  kParams = 4,
  kStdin = 5,
  kStdout = 6,
  kStderr = 7,
  kData = 8,
  kGetValues = 9,
  kGetValuesResult = 10,
  kUnknownType = 11,
};

constexpr uint16_t kRoleResponder = 1;
constexpr uint8_t kKeepConn = 1;  // BEGIN_REQUEST flags

enum ProtocolStatus : uint8_t { kRequestComplete = 0, kCantMpxConn = 1, kOverloaded = 2, kUnknownRole = 3 };

struct Header {
  uint8_t version = kVersion;
  uint8_t type = 0;
  uint16_t requestId = 0;
  uint16_t contentLength = 0;
  uint8_t paddingLength = 0;
};

// The header of the first 8 bytes (any version: the caller checks it); nullopt when fewer.
std::optional<Header> ParseHeader(std::string_view bytes);
// Appends one record: the header, the content (at most kMaxContent bytes) and no padding.
void AppendRecord(std::string* out, uint8_t type, uint16_t requestId, std::string_view content);
// Appends a stream's bytes in records of at most kMaxContent bytes, then its empty closing
// record.
void AppendStream(std::string* out, uint8_t type, uint16_t requestId, std::string_view data);
void AppendEndRequest(std::string* out, uint16_t requestId, uint32_t appStatus, uint8_t protocolStatus);

using NameValues = std::vector<std::pair<std::string, std::string>>;
// Name-value pairs with 1-byte (< 128) or 4-byte (high bit set) lengths; false when a pair runs
// past the end.
bool DecodeNameValues(std::string_view bytes, NameValues* out);
void AppendNameValue(std::string* out, std::string_view name, std::string_view value);

// What a request may bring: beyond either bound it is answered with status 431 (params) or 413
// (body) and the rest of it is read and dropped, so that a peer cannot make the process grow
// without limit.
struct Limits {
  size_t params = 64 * 1024;  // the PARAMS stream, encoded
  size_t body = 1024 * 1024;  // the STDIN stream
};

struct Request {
  uint16_t id = 0;
  bool keepConnection = false;
  NameValues params;
  std::string body;
  // The value of a param, or null when the request has none of that name.
  const char* Param(std::string_view name) const;
};

// One connection to the web server, fed with the bytes it sends.
class Connection {
 public:
  enum class Event {
    kNeedMore,      // nothing to do until more bytes come
    kRequestReady,  // a request is complete: TakeRequest, then Answer
    kClose,         // the connection is over (its last reply is in *reply)
  };

  explicit Connection(Limits limits = {}) : limits_(limits) {}

  // Takes the bytes received (may be empty, to go on with bytes kept from before) and works
  // through the complete records; what must be sent (management answers, refusals, END_REQUEST
  // of an aborted request) is appended to *reply. Stops at the first complete request.
  Event Feed(std::string_view bytes, std::string* reply);
  // The complete request (after kRequestReady).
  Request TakeRequest();
  // Appends the answer of the request taken: its STDOUT stream and END_REQUEST. false when the
  // connection is to be closed after it (the web server did not ask to keep it).
  bool Answer(const Request& request, std::string_view output, std::string* reply);

 private:
  enum class State { kIdle, kParams, kStdin, kReady };
  Event Handle(const Header& h, std::string_view content, std::string* reply);
  Event Begin(uint16_t id, std::string_view content, std::string* reply);
  Event Management(const Header& h, std::string_view content, std::string* reply);
  Event Refuse(const char* status, std::string* reply);
  Event EndActive();

  Limits limits_;
  std::string buffer_;
  State state_ = State::kIdle;
  Request active_;
  std::string params_;
};

}  // namespace webgate::fcgi
