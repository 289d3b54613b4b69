#include "webgate/fastcgi_records.h"

#include <gtest/gtest.h>

#include "webgate/testing/test_label.h"

namespace webgate::fcgi {
namespace {

std::string Begin(uint16_t id, uint16_t role = kRoleResponder, uint8_t flags = 0) {
  std::string body = {static_cast<char>(role >> 8), static_cast<char>(role), static_cast<char>(flags)};
  body.append(5, '\0');
  std::string out;
  AppendRecord(&out, kBeginRequest, id, body);
  return out;
}

std::string Params(uint16_t id, const NameValues& params) {
  std::string encoded, out;
  for (const auto& [n, v] : params) AppendNameValue(&encoded, n, v);
  AppendStream(&out, kParams, id, encoded);
  return out;
}

std::string Stdin(uint16_t id, std::string_view body) {
  std::string out;
  AppendStream(&out, kStdin, id, body);
  return out;
}

std::string Whole(uint16_t id, uint8_t flags = 0) {
  return Begin(id, kRoleResponder, flags) + Params(id, {{"SCRIPT_FILENAME", "/w/data.qrl"}}) + Stdin(id, "");
}

struct Record {
  Header h;
  std::string content;
};

// The records of a reply, in order; a malformed reply fails the test.
std::vector<Record> Records(std::string_view bytes) {
  std::vector<Record> out;
  while (!bytes.empty()) {
    std::optional<Header> h = ParseHeader(bytes);
    EXPECT_TRUE(h.has_value());
    if (!h || bytes.size() < kHeaderSize + h->contentLength + h->paddingLength) {
      ADD_FAILURE() << "truncated record";
      break;
    }
    out.push_back({*h, std::string(bytes.substr(kHeaderSize, h->contentLength))});
    bytes.remove_prefix(kHeaderSize + h->contentLength + h->paddingLength);
  }
  return out;
}

std::string EndBody(uint32_t appStatus, uint8_t protocolStatus) {
  std::string out;
  AppendEndRequest(&out, 1, appStatus, protocolStatus);
  return out.substr(kHeaderSize);
}

TEST(FastCgiRecordsTest, HeaderRoundTripsAndShortInputHasNone) {
  std::string out;
  AppendRecord(&out, kStdout, 0x1234, std::string(300, 'x'));
  std::optional<Header> h = ParseHeader(out);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->version, 1);
  EXPECT_EQ(h->type, kStdout);
  EXPECT_EQ(h->requestId, 0x1234);
  EXPECT_EQ(h->contentLength, 300);
  EXPECT_EQ(h->paddingLength, 0);
  EXPECT_EQ(out.size(), kHeaderSize + 300);
  EXPECT_FALSE(ParseHeader(out.substr(0, 7)).has_value());
}

TEST(FastCgiRecordsTest, EndRequestCarriesBothStatuses) {
  EXPECT_EQ(EndBody(0x01020304, kUnknownRole), std::string("\x01\x02\x03\x04\x03\0\0\0", 8));
}

TEST(FastCgiRecordsTest, StreamsAreCutIntoRecordsOfAtMost65535BytesAndClosed) {
  for (size_t size : {size_t{0}, size_t{1}, kMaxContent, kMaxContent + 1, 3 * kMaxContent + 7}) {
    std::string data(size, 'a'), out;
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 26);
    AppendStream(&out, kStdout, 7, data);
    std::string joined;
    std::vector<Record> records = Records(out);
    ASSERT_FALSE(records.empty());
    for (const Record& r : records) {
      EXPECT_LE(r.content.size(), kMaxContent);
      EXPECT_EQ(r.h.requestId, 7);
      joined += r.content;
    }
    EXPECT_TRUE(records.back().content.empty()) << size;
    EXPECT_EQ(records.size(), (size + kMaxContent - 1) / kMaxContent + 1) << size;
    EXPECT_EQ(joined, data) << size;
  }
}

struct PairCase {
  const char* what;
  std::string bytes;
  bool ok;
  NameValues pairs;
  friend void PrintTo(const PairCase& c, std::ostream* os) { PrintLabel(c.what, os); }
};

class NameValueTest : public testing::TestWithParam<PairCase> {};

TEST_P(NameValueTest, Decodes) {
  NameValues got;
  EXPECT_EQ(DecodeNameValues(GetParam().bytes, &got), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(got, GetParam().pairs);
  }
}

std::string Long(size_t n) { return std::string(n, 'v'); }

INSTANTIATE_TEST_SUITE_P(
    Pairs, NameValueTest,
    testing::Values(PairCase{"empty", "", true, {}},
                    PairCase{"one short pair", std::string("\x03\x02URIab"), true, {{"URI", "ab"}}},
                    PairCase{"empty value", std::string("\x01\x00X", 3), true, {{"X", ""}}},
                    PairCase{"four byte value length",
                             std::string("\x01\x80\x00\x01\x00N", 6) + Long(256),
                             true,
                             {{"N", Long(256)}}},
                    PairCase{"four byte name length",
                             std::string("\x80\x00\x00\x80\x01", 5) + Long(128) + "x",
                             true,
                             {{Long(128), "x"}}},
                    PairCase{"two pairs",
                             std::string("\x01\x01"
                                         "ab\x01\x01"
                                         "cd"),
                             true,
                             {{"a", "b"}, {"c", "d"}}},
                    PairCase{"value past the end",
                             std::string("\x01\x05"
                                         "ab"),
                             false,
                             {}},
                    PairCase{"huge length",
                             std::string("\x01\xff\xff\xff\xff"
                                         "a"),
                             false,
                             {}},
                    PairCase{"cut four byte length", std::string("\x01\x80\x00", 3), false, {}},
                    PairCase{"name length alone", std::string("\x02"), false, {}}));

TEST(FastCgiConnectionTest, AssemblesARequestFromItsStreamsInAnyCut) {
  std::string wire =
      Begin(1) +
      Params(1, {{"SCRIPT_FILENAME", "/w/data.qrl"}, {"REQUEST_URI", "/data.qrl?x=" + Long(200)}}) +
      Stdin(1, "body");
  for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, wire.size()}) {
    Connection c;
    std::string reply;
    Connection::Event e = Connection::Event::kNeedMore;
    for (size_t at = 0; at < wire.size(); at += piece) {
      ASSERT_EQ(e, Connection::Event::kNeedMore) << piece;
      e = c.Feed(std::string_view(wire).substr(at, piece), &reply);
    }
    ASSERT_EQ(e, Connection::Event::kRequestReady) << piece;
    Request r = c.TakeRequest();
    EXPECT_STREQ(r.Param("SCRIPT_FILENAME"), "/w/data.qrl");
    EXPECT_EQ(std::string(r.Param("REQUEST_URI")), "/data.qrl?x=" + Long(200));
    EXPECT_EQ(r.Param("QUERY_STRING"), nullptr);
    EXPECT_EQ(r.body, "body");
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.Answer(r, "Content-Type: text/html\n\nhi", &reply));
    std::vector<Record> records = Records(reply);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].h.type, kStdout);
    EXPECT_EQ(records[0].content, "Content-Type: text/html\n\nhi");
    EXPECT_EQ(records[1].h.type, kStdout);
    EXPECT_TRUE(records[1].content.empty());
    EXPECT_EQ(records[2].h.type, kEndRequest);
    EXPECT_EQ(records[2].content, EndBody(0, kRequestComplete));
  }
}

TEST(FastCgiConnectionTest, KeptConnectionServesTheNextRequestAlreadyReceived) {
  Connection c;
  std::string reply;
  ASSERT_EQ(c.Feed(Whole(1, kKeepConn) + Whole(2, kKeepConn), &reply), Connection::Event::kRequestReady);
  Request first = c.TakeRequest();
  EXPECT_EQ(first.id, 1);
  EXPECT_TRUE(c.Answer(first, "a", &reply));
  ASSERT_EQ(c.Feed("", &reply), Connection::Event::kRequestReady);
  Request second = c.TakeRequest();
  EXPECT_EQ(second.id, 2);
  EXPECT_TRUE(c.Answer(second, "b", &reply));
  EXPECT_EQ(c.Feed("", &reply), Connection::Event::kNeedMore);
}

// What the connection answers at once, and whether it stays open, for records that are not an
// ordinary request.
struct ReplyCase {
  const char* what;
  std::string wire;
  Connection::Event event;
  std::vector<std::pair<uint8_t, std::string>> replies;  // type and content of each record
  friend void PrintTo(const ReplyCase& c, std::ostream* os) { PrintLabel(c.what, os); }
};

class ReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, Answers) {
  Connection c(Limits{.params = 1000, .body = 100});
  std::string reply;
  EXPECT_EQ(c.Feed(GetParam().wire, &reply), GetParam().event);
  std::vector<Record> records = Records(reply);
  ASSERT_EQ(records.size(), GetParam().replies.size()) << reply.size();
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].h.type, GetParam().replies[i].first) << i;
    EXPECT_EQ(records[i].content, GetParam().replies[i].second) << i;
  }
}

std::string Management(uint8_t type, std::string_view content) {
  std::string out;
  AppendRecord(&out, type, 0, content);
  return out;
}

std::string Abort(uint16_t id) {
  std::string out;
  AppendRecord(&out, kAbortRequest, id, {});
  return out;
}

std::string Values(std::vector<std::string> names, bool withValues) {
  std::string out;
  for (const std::string& n : names)
    AppendNameValue(&out, n, withValues ? (n == "FCGI_MPXS_CONNS" ? "0" : "1") : "");
  return out;
}

const std::string k413 = "Status: 413 Content Too Large\nContent-Type: text/plain\n\n413 Content Too Large\n";
const std::string k431 =
    "Status: 431 Request Header Fields Too Large\nContent-Type: text/plain\n\n"
    "431 Request Header Fields Too Large\n";

INSTANTIATE_TEST_SUITE_P(
    Records, ReplyTest,
    testing::Values(
        ReplyCase{"second request on the connection",
                  Begin(1) + Begin(2),
                  Connection::Event::kNeedMore,
                  {{kEndRequest, EndBody(0, kCantMpxConn)}}},
        ReplyCase{"authorizer role",
                  Begin(1, 2),
                  Connection::Event::kClose,
                  {{kEndRequest, EndBody(0, kUnknownRole)}}},
        ReplyCase{"filter role kept",
                  Begin(1, 3, kKeepConn) + Whole(2),
                  Connection::Event::kRequestReady,
                  {{kEndRequest, EndBody(0, kUnknownRole)}}},
        ReplyCase{"get values",
                  Management(kGetValues,
                             Values({"FCGI_MAX_CONNS", "FCGI_MAX_REQS", "FCGI_MPXS_CONNS", "OTHER"}, false)),
                  Connection::Event::kNeedMore,
                  {{kGetValuesResult, Values({"FCGI_MAX_CONNS", "FCGI_MAX_REQS", "FCGI_MPXS_CONNS"}, true)}}},
        ReplyCase{"unknown management type",
                  Management(42, "x"),
                  Connection::Event::kNeedMore,
                  {{kUnknownType, std::string("\x2a\0\0\0\0\0\0\0", 8)}}},
        ReplyCase{"abort during params",
                  Begin(1) + Params(1, {{"A", "b"}}).substr(0, 12) + Abort(1),
                  Connection::Event::kClose,
                  {{kEndRequest, EndBody(0, kRequestComplete)}}},
        ReplyCase{"abort of a kept connection",
                  Begin(1, 1, kKeepConn) + Abort(1) + Whole(2),
                  Connection::Event::kRequestReady,
                  {{kEndRequest, EndBody(0, kRequestComplete)}}},
        ReplyCase{"body over the limit",
                  Begin(1) + Params(1, {}) + Stdin(1, Long(101)),
                  Connection::Event::kNeedMore,
                  {{kStdout, k413}, {kStdout, ""}, {kEndRequest, EndBody(0, kRequestComplete)}}},
        ReplyCase{"params over the limit",
                  Begin(1) + Params(1, {{"H", Long(1000)}}),
                  Connection::Event::kNeedMore,
                  {{kStdout, k431}, {kStdout, ""}, {kEndRequest, EndBody(0, kRequestComplete)}}},
        ReplyCase{"refused request's rest ignored on a kept connection",
                  Begin(1, 1, kKeepConn) + Params(1, {}) + Stdin(1, Long(150)) + Whole(2),
                  Connection::Event::kRequestReady,
                  {{kStdout, k413}, {kStdout, ""}, {kEndRequest, EndBody(0, kRequestComplete)}}},
        ReplyCase{"records of another request ignored",
                  Begin(1) + Stdin(2, "x") + Params(1, {}) + Stdin(1, ""),
                  Connection::Event::kRequestReady,
                  {}},
        ReplyCase{"malformed params",
                  Begin(1) +
                      [] {
                        std::string out;
                        AppendRecord(&out, kParams, 1, "\x01\x09x");
                        AppendRecord(&out, kParams, 1, "");
                        return out;
                      }(),
                  Connection::Event::kClose,
                  {}},
        ReplyCase{"version 2", std::string("\x02\x01\0\x01\0\x08\0\0", 8), Connection::Event::kClose, {}},
        ReplyCase{"short begin body",
                  [] {
                    std::string out;
                    AppendRecord(&out, kBeginRequest, 1, "\0\x01");
                    return out;
                  }(),
                  Connection::Event::kClose,
                  {}}));

TEST(FastCgiConnectionTest, AbortAnswersTheAbortedRequest) {
  Connection c;
  std::string reply;
  EXPECT_EQ(c.Feed(Begin(5) + Abort(5), &reply), Connection::Event::kClose);
  std::vector<Record> records = Records(reply);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].h.requestId, 5);
  EXPECT_EQ(records[0].content, EndBody(0, kRequestComplete));
}

}  // namespace
}  // namespace webgate::fcgi
