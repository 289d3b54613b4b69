#include "webgate/testing/fastcgi_client.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace webgate_testing {
namespace {

sockaddr_un Address(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  return a;
}

}  // namespace

FastCgiResponder::FastCgiResponder(const std::string& folder, std::vector<std::string> args)
    : socket_(folder + "/fcgi.sock"), log_(folder + "/webgate.log") {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a = Address(socket_);
  unlink(socket_.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  args.insert(args.begin(), std::string(QR_BIN_DIR) + "/Webgate");
  process_.emplace(args, plat::testing::ChildProcess::Options{
                             .outputFile = log_, .workingDir = folder, .standardInput = fd});
  close(fd);  // the responder's own now
}

std::string FastCgiResponder::Log() const {
  std::ifstream in(log_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FastCgiClient::FastCgiClient(const std::string& socketPath) {
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval limit{60, 0};
  sockaddr_un a = Address(socketPath);
  if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

FastCgiClient::~FastCgiClient() {
  if (fd_ >= 0) close(fd_);
}

bool FastCgiClient::Send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return fd_ >= 0;
}

bool FastCgiClient::ReadExactly(std::string* out, size_t size) {
  out->clear();
  char buffer[16384];
  while (out->size() < size) {
    ssize_t n = recv(fd_, buffer, std::min(sizeof buffer, size - out->size()), 0);
    if (n <= 0) return false;
    out->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

std::optional<FastCgiRecord> FastCgiClient::Read() {
  std::string head, body;
  if (fd_ < 0 || !ReadExactly(&head, webgate::fcgi::kHeaderSize)) return std::nullopt;
  webgate::fcgi::Header h = *webgate::fcgi::ParseHeader(head);
  if (!ReadExactly(&body, size_t{h.contentLength} + h.paddingLength)) return std::nullopt;
  body.resize(h.contentLength);
  return FastCgiRecord{h, body};
}

FastCgiReply FastCgiClient::ReadReply(uint16_t id) {
  FastCgiReply reply;
  while (std::optional<FastCgiRecord> r = Read()) {
    if (r->header.requestId != id) continue;
    if (r->header.type == webgate::fcgi::kStdout) reply.output += r->content;
    if (r->header.type == webgate::fcgi::kEndRequest && r->content.size() == 8) {
      const auto* b = reinterpret_cast<const unsigned char*>(r->content.data());
      reply.ended = true;
      reply.appStatus = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
      reply.protocolStatus = b[4];
      break;
    }
  }
  return reply;
}

FastCgiReply FastCgiClient::Ask(uint16_t id, const webgate::fcgi::NameValues& params, bool keep) {
  if (!Send(RequestRecords(id, params, {}, keep))) return {};
  return ReadReply(id);
}

bool FastCgiClient::ClosedByResponder() {
  char c;
  return fd_ >= 0 && recv(fd_, &c, 1, 0) == 0;
}

std::string RequestRecords(uint16_t id, const webgate::fcgi::NameValues& params, std::string_view body,
                           bool keep) {
  std::string begin = {0, static_cast<char>(webgate::fcgi::kRoleResponder),
                       static_cast<char>(keep ? webgate::fcgi::kKeepConn : 0)};
  begin.append(5, '\0');
  std::string out, encoded;
  webgate::fcgi::AppendRecord(&out, webgate::fcgi::kBeginRequest, id, begin);
  for (const auto& [name, value] : params) webgate::fcgi::AppendNameValue(&encoded, name, value);
  webgate::fcgi::AppendStream(&out, webgate::fcgi::kParams, id, encoded);
  webgate::fcgi::AppendStream(&out, webgate::fcgi::kStdin, id, body);
  return out;
}

}  // namespace webgate_testing
