// The simulated bus's wire: every call of the board's library is one request frame to gpibsim
// and one reply frame back. A frame is its payload's length (4 bytes, little-endian), then the
// payload; numbers in payloads are 4-byte little-endian signed integers.
//   request payload: op (1 byte), descriptor, a, b, then the data bytes (ibwrt's text)
//   reply payload:   result, ibsta, iberr, ibcnt, value (ibask's), then the data (ibrd's bytes)
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace gpib::sim {

enum class Op : uint8_t { Find = 1, Rsc, Ask, Onl, Config, Wait, Eos, Rd, Wrt };

struct Request {
  Op op = Op::Wait;
  int32_t ud = 0;
  int32_t a = 0;  // name length is in data for Find; option, mode or count otherwise
  int32_t b = 0;  // the value of ibconfig
  std::string data;
};

struct Reply {
  int32_t result = 0;  // the call's return value (ibsta, or the descriptor of ibfind)
  int32_t sta = 0;
  int32_t err = 0;
  int32_t cnt = 0;
  int32_t value = 0;
  std::string data;
};

// The largest payload either side accepts; an ibrd reads at most this much less the header.
constexpr uint32_t kMaxPayload = 1u << 20;
constexpr uint32_t kMaxData = kMaxPayload - 32;

std::string EncodeRequest(const Request& r);
std::string EncodeReply(const Reply& r);
// false for a payload that is not a request (unknown op, too short).
bool DecodeRequest(std::string_view payload, Request* out);
bool DecodeReply(std::string_view payload, Reply* out);

// Bytes of a stream in, payloads out.
class FrameReader {
 public:
  void Add(std::string_view bytes) { buffer_.append(bytes); }
  enum Result { NeedMore, Frame, Bad };
  // Frame: *payload is the next payload. Bad: a length beyond kMaxPayload (the stream is lost).
  Result Next(std::string* payload);

 private:
  std::string buffer_;
};

}  // namespace gpib::sim
