// The protocol's texts: every request and reply form built and read back, and the exact texts
// the server and the clients send.
#include "gateway/protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using gateway::SetParse;
using gateway::SetValue;

SetValue Numeric(const char* name, float value, int flag) {
  SetValue v;
  v.name = name;
  v.type = kTypeNumeric;
  v.value = value;
  v.flag = flag;
  return v;
}

SetValue Ramp(const char* name, float value, int flag, float second, int32_t difference) {
  SetValue v = Numeric(name, value, flag);
  v.ramping = true;
  v.second = second;
  v.difference = difference;
  return v;
}

SetValue Text(const char* name, const std::string& text) {
  SetValue v;
  v.name = name;
  v.type = kTypeText;
  v.text = text;
  return v;
}

SetValue Skipped(SetValue v, int skip) {
  v.skip = skip;
  return v;
}

// What the server gets back out of a set request: the name, and the value by its type.
struct Parsed {
  std::string name;
  bool valueOk = false;
  float value = 0, second = 0;
  uint8_t flag = 0;
  int32_t difference = 0;
  std::string text;
};

Parsed ParseBack(const std::string& request, int type) {
  Parsed p;
  std::string value;
  EXPECT_EQ(gateway::ParseSetRequest(request, &p.name, &value), SetParse::Ok) << request;
  if (type == kTypeText)
    p.valueOk = gateway::ParseTextValue(value.c_str(), &p.text);
  else
    p.valueOk = gateway::ParseNumericValue(value.c_str(), &p.value, &p.flag, &p.second, &p.difference);
  return p;
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(SetRequest, EveryValueFormHasItsTextAndReadsBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    SetValue v;
    const char* text;
    float value;  // as the server reads it back (the ramp form keeps six digits)
  } cases[] = {
      {Skipped(Numeric("0001.SetPoint", 21.5f, 1), 5), "V_SetPoint=21.5,1,0,0", 21.5f},
      {Numeric("0001.SetPoint", 21.5f, 1), "V_0001.SetPoint=21.5,1,0,0", 21.5f},
      {Numeric("Marche_Arret", 0, 1), "V_Marche_Arret=0,1,0,0", 0},
      {Numeric("Humid_V", -3.25f, 0), "V_Humid_V=-3.25,0,0,0", -3.25f},
      // Eleven digits carry every float exactly.
      {Numeric("Temper_V", 0.1f, 1), "V_Temper_V=0.10000000149,1,0,0", 0.1f},
      {Numeric("Big_V", 3.4028235e38f, 1), "V_Big_V=3.4028234664e+38,1,0,0", 3.4028235e38f},
      {Numeric("Nan_V", nan, 1), "V_Nan_V=nan,1,0,0", nan},
      {Numeric("Inf_V", -inf, 1), "V_Inf_V=-inf,1,0,0", -inf},
      {Ramp("Temp_Cons", 10, 1, 50, 120), "V_Temp_Cons=10,1,50,120", 10},
      {Ramp("Temp_Cons", 21.123456f, 1, -40, 7), "V_Temp_Cons=21.1235,1,-40,7", 21.1235f},
      // A ramp whose end time lies before its start: the unsigned difference read signed.
      {Ramp("Temp_Cons", 10, 1, 50, -5), "V_Temp_Cons=10,1,50,-5", 10},
      {Ramp("Temp_Cons", 10, 0, 50, std::numeric_limits<int32_t>::min()), "V_Temp_Cons=10,0,50,-2147483648",
       10},
  };
  for (const Case& c : cases) {
    std::string text = gateway::FormatSetRequest(c.v);
    EXPECT_EQ(text, c.text);
    Parsed p = ParseBack(text, c.v.type);
    EXPECT_EQ(p.name, c.v.name.substr(size_t(c.v.skip))) << text;
    ASSERT_TRUE(p.valueOk) << text;
    EXPECT_TRUE(SameFloat(p.value, c.value)) << text << " -> " << p.value;
    EXPECT_EQ(p.flag, c.v.flag) << text;
    EXPECT_EQ(p.second, c.v.ramping ? c.v.second : 0) << text;
    EXPECT_EQ(p.difference, c.v.ramping ? c.v.difference : 0) << text;
  }
}

TEST(SetRequest, TextValuesReadBackUpToTheirFirstInnerQuote) {
  struct Case {
    SetValue v;
    const char* text;
    const char* readBack;
  } cases[] = {
      {Text("WarningMsg", "Adoor open"), "V_WarningMsg=\"Adoor open\"", "Adoor open"},
      {Text("WarningMsg", ""), "V_WarningMsg=\"\"", ""},
      {Text("Etat", "a=b, \xe9t\xe9"), "V_Etat=\"a=b, \xe9t\xe9\"", "a=b, \xe9t\xe9"},
      {Text("WarningMsg", "door \"open\""), "V_WarningMsg=\"door \"open\"\"", "door "},
      {Skipped(Text("0003.Programme en cours", "CYCLE1"), 5), "V_Programme en cours=\"CYCLE1\"", "CYCLE1"},
  };
  for (const Case& c : cases) {
    std::string text = gateway::FormatSetRequest(c.v);
    EXPECT_EQ(text, c.text);
    Parsed p = ParseBack(text, kTypeText);
    EXPECT_TRUE(p.valueOk) << text;
    EXPECT_EQ(p.text, c.readBack) << text;
  }
  EXPECT_EQ(gateway::TextSetRequest("Programme en cours", "CYCLE1"), "V_Programme en cours=\"CYCLE1\"");
}

TEST(SetRequest, NameSkipAndTypesWithoutValue) {
  SetValue other = Numeric("Blob", 1, 1);
  other.type = 7;
  EXPECT_EQ(gateway::FormatSetRequest(other), "V_Blob=");
  EXPECT_EQ(gateway::FormatSetRequest(Skipped(Numeric("AB", 1, 1), 9)), "V_=1,1,0,0");
  EXPECT_EQ(gateway::FormatSetRequest(Skipped(Numeric("AB", 1, 1), -3)), "V_AB=1,1,0,0");
  std::string name, value;
  ASSERT_EQ(gateway::ParseSetRequest("V_Blob=", &name, &value), SetParse::Ok);
  EXPECT_FALSE(gateway::ParseTextValue(value.c_str(), &name));
  float v, s;
  uint8_t f;
  int32_t d;
  EXPECT_FALSE(gateway::ParseNumericValue(value.c_str(), &v, &f, &s, &d));
}

// The longest request a variable makes (a 24-character name, a 179-character text) is executed;
// the server stops at 219 characters after "V_", which only the supervisor's messages reach.
TEST(SetRequest, LengthLimits) {
  std::string longest = gateway::FormatSetRequest(Text("ABCDEFGHIJKLMNOPQRSTUVWX", std::string(179, 't')));
  EXPECT_EQ(longest.size(), 2u + 206u);
  Parsed p = ParseBack(longest, kTypeText);
  EXPECT_EQ(p.text, std::string(179, 't'));
  std::string name, value;
  std::string at = "V_N=\"" + std::string(gateway::kMaxSetText - 4, 'x') + "\"";
  ASSERT_EQ(at.size(), 2 + gateway::kMaxSetText);
  EXPECT_EQ(gateway::ParseSetRequest(at, &name, &value), SetParse::Ok);
  EXPECT_EQ(gateway::ParseSetRequest(at + "x", &name, &value), SetParse::TooLong);
  // Length comes first: a long text without "=" is answered all the same.
  EXPECT_EQ(gateway::ParseSetRequest("V_" + std::string(220, 'x'), &name, &value), SetParse::TooLong);
}

TEST(SetRequest, TheServersReading) {
  struct Case {
    const char* request;
    SetParse result;
    const char* name;
    const char* value;
  } cases[] = {
      {"V_Temper_V=1,1,0,0", SetParse::Ok, "Temper_V", "1,1,0,0"},
      {"V_a=b=c", SetParse::Ok, "a", "b=c"},
      {"V_=1,1,0,0", SetParse::Ok, "", "1,1,0,0"},
      {"V_Temper_V=", SetParse::Ok, "Temper_V", ""},
      {"V_Temper_V", SetParse::NoEquals, "", ""},
      {"V_", SetParse::NoEquals, "", ""},
  };
  for (const Case& c : cases) {
    std::string name, value;
    ASSERT_EQ(gateway::ParseSetRequest(c.request, &name, &value), c.result) << c.request;
    if (c.result != SetParse::Ok) continue;
    EXPECT_EQ(name, c.name) << c.request;
    EXPECT_EQ(value, c.value) << c.request;
  }
}

TEST(ParseNumericValue, NeedsAllFourFieldsAsScanfReadsThem) {
  struct Case {
    const char* text;
    bool ok;
    float value;
    int flag;
    float second;
    int difference;
  } cases[] = {
      {"1.5,1,0,0", true, 1.5f, 1, 0, 0},
      {"-3e2,257,7.25,-12", true, -300, 1, 7.25f, -12},  // flag is the low byte
      {" 2 , 1,0,0", false, 0, 0, 0, 0},                 // a blank before a comma stops scanf
      {" 2,0x10, 4,010trailing", true, 2, 16, 4, 8},     // %i reads hex and octal
      {"2", false, 0, 0, 0, 0},
      {"2,1,3", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
      {"abc,1,2,3", false, 0, 0, 0, 0},
      {"INF,1,nan,-2147483649", true, std::numeric_limits<float>::infinity(), 1, NAN, 2147483647},
  };
  for (const Case& c : cases) {
    float v = 0, s = 0;
    uint8_t f = 0;
    int32_t d = 0;
    ASSERT_EQ(gateway::ParseNumericValue(c.text, &v, &f, &s, &d), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(f, c.flag) << c.text;
    EXPECT_TRUE(SameFloat(s, c.second)) << c.text;
    EXPECT_EQ(d, c.difference) << c.text;
  }
}

TEST(ParseTextValue, NeedsBothQuotes) {
  std::string out = "kept";
  EXPECT_FALSE(gateway::ParseTextValue("no quotes", &out));
  EXPECT_FALSE(gateway::ParseTextValue("\"unclosed", &out));
  EXPECT_FALSE(gateway::ParseTextValue(" \"lead\"", &out));
  EXPECT_FALSE(gateway::ParseTextValue("", &out));
  EXPECT_EQ(out, "kept");
  ASSERT_TRUE(gateway::ParseTextValue("\"ok\" and more", &out));
  EXPECT_EQ(out, "ok");
}

TEST(Request, KindByTheFirstTwoCharactersOfTheTextBeforeItsNul) {
  struct Case {
    std::string message;
    gateway::Request kind;
  } cases[] = {
      {std::string("V_x=1\0", 6), gateway::Request::Set},
      {std::string("__\0", 3), gateway::Request::List},
      {std::string("R_\0", 3), gateway::Request::Changes},
      {std::string("R_\0__", 5), gateway::Request::Changes},
      {"__R_", gateway::Request::List},
      {std::string("R\0_", 3), gateway::Request::None},
      {"v_x=1", gateway::Request::None},
      {"r_", gateway::Request::None},
      {"XY", gateway::Request::None},
      {"", gateway::Request::None},
  };
  for (const Case& c : cases) {
    std::string text = gateway::TextOf(c.message.data(), c.message.size());
    EXPECT_EQ(gateway::KindOf(text), c.kind) << c.message;
  }
  // A full buffer without NUL is read whole.
  std::string full(gateway::kMaxRequest, 'x');
  EXPECT_EQ(gateway::TextOf(full.data(), full.size()).size(), gateway::kMaxRequest);
  EXPECT_EQ(gateway::TextOf("R_\0rest", 7), "R_");
}

TEST(ReplyHeader, TheServersHeadersAsTheClientReadsThem) {
  struct Case {
    size_t count;
    int session;
    uint32_t readCount;  // beyond 32 bits the client's count stops
  } cases[] = {
      {0, 0, 0},
      {1, 2, 1},
      {57, 2, 57},
      {gateway::kMaxRecordsPerReply + 1, 9999, gateway::kMaxRecordsPerReply + 1},
      {0xFFFFFFFFu, 2147483647, 0xFFFFFFFFu},
      {0x100000000ull, -1, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    std::string list = gateway::ListReplyHeader(c.count, c.session);
    std::string changes = gateway::ChangesReplyHeader(c.count);
    EXPECT_EQ(list, "__" + std::to_string(c.count) + "session:" + std::to_string(c.session) + '\0');
    EXPECT_EQ(changes, "R_" + std::to_string(c.count) + '\0');
    EXPECT_TRUE(gateway::Answers(list.data(), list.size(), gateway::kListRequest));
    EXPECT_TRUE(gateway::Answers(changes.data(), changes.size(), gateway::kChangesRequest));
    EXPECT_FALSE(gateway::Answers(changes.data(), changes.size(), gateway::kListRequest));
    EXPECT_EQ(gateway::ReplyCount(list.data(), list.size()), c.readCount) << list;
    EXPECT_EQ(gateway::ReplyCount(changes.data(), changes.size()), c.readCount) << changes;
    EXPECT_EQ(gateway::ReplySession(list.data(), list.size()), c.session) << list;
    EXPECT_EQ(gateway::ReplySession(changes.data(), changes.size()), 0) << changes;
  }
  EXPECT_EQ(gateway::ListReplyHeader(57, 2), std::string("__57session:2", 14));
  EXPECT_EQ(gateway::ChangesReplyHeader(3), std::string("R_3", 4));
  EXPECT_EQ(std::string(gateway::kSetReply, sizeof gateway::kSetReply), std::string("V_", 3));
}

TEST(ReplyHeader, CountAndSessionAsTheClientReadsThem) {
  EXPECT_EQ(gateway::ReplyCount("__57session:2", 14), 57u);
  EXPECT_EQ(gateway::ReplySession("__57session:2", 14), 2);
  EXPECT_EQ(gateway::ReplySession("R_3", 4), 0);
  EXPECT_EQ(gateway::ReplyCount("R_", 3), 0u);
  EXPECT_EQ(gateway::ReplyCount("R_99999999999", 14), 0xFFFFFFFFu);
  // Cut by the client's buffer: the count read so far, no session.
  EXPECT_EQ(gateway::ReplyCount("__57session:2", 3), 5u);
  EXPECT_EQ(gateway::ReplySession("__57session:2", 10), 0);
  // Anywhere in the reply, after text the header does not hold today.
  EXPECT_EQ(gateway::ReplySession("__3 x session:12 y", 19), 12);
  EXPECT_EQ(gateway::ReplyCount("__x3", 4), 0u);
  EXPECT_FALSE(gateway::Answers("R", 1, gateway::kChangesRequest));
  EXPECT_FALSE(gateway::Answers("", 0, gateway::kListRequest));
}

TEST(Names, PipePathAndRecordFields) {
  EXPECT_EQ(gateway::PipePath("PC12"), "\\\\PC12\\pipe\\VOXWIN");
  EXPECT_EQ(gateway::PipePath("\\\\PC12"), "\\\\PC12\\pipe\\VOXWIN");
  EXPECT_EQ(gateway::PipePath("."), "\\\\.\\pipe\\VOXWIN");
  char field[25];
  std::memset(field, 'n', sizeof field);
  EXPECT_EQ(gateway::FieldName(field), std::string(24, 'n'));
  std::strcpy(field, "Temper_V");
  EXPECT_EQ(gateway::FieldName(field), "Temper_V");
}

}  // namespace
