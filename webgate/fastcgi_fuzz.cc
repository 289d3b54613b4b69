// The FastCGI connection on arbitrary bytes, fed in pieces whose size the first byte picks: it
// never crashes, and every reply it makes is whole records of at most 65535 bytes each.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "webgate/fastcgi_records.h"

namespace {

void CheckRecords(std::string_view bytes) {
  while (!bytes.empty()) {
    auto h = webgate::fcgi::ParseHeader(bytes);
    if (!h || h->version != 1 || bytes.size() < webgate::fcgi::kHeaderSize + h->contentLength) std::abort();
    bytes.remove_prefix(webgate::fcgi::kHeaderSize + h->contentLength + h->paddingLength);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = data[0] % 64 + 1;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  webgate::fcgi::Connection c(webgate::fcgi::Limits{.params = 512, .body = 512});
  std::string reply;
  for (size_t at = 0; at <= input.size(); at += piece) {
    auto e = c.Feed(input.substr(std::min(at, input.size()), piece), &reply);
    while (e == webgate::fcgi::Connection::Event::kRequestReady) {
      webgate::fcgi::Request r = c.TakeRequest();
      if (r.body.size() > 512) std::abort();
      const char* uri = r.Param("REQUEST_URI");
      std::string page =
          "Content-Type: text/plain\n\n" + std::string(uri ? uri : "") + std::string(70000, 'p');
      if (!c.Answer(r, page, &reply))
        e = webgate::fcgi::Connection::Event::kClose;
      else
        e = c.Feed("", &reply);
    }
    CheckRecords(reply);
    reply.clear();
    if (e == webgate::fcgi::Connection::Event::kClose) break;
  }
  return 0;
}
