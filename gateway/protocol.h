// The variable pipe protocol's texts, on strings and buffers only (no table, no pipe): the
// requests the server answers, the value texts of a set request, the reply headers, and the
// record fields as text. The server session, the client link and the table adapters build and
// read every byte of the wire through here; peers of other makers speak the same texts, so they
// change only together with every peer.
//
// Requests and reply headers are NUL-terminated texts, one message each:
//   "V_" name "=" value   set request     reply "V_" (nothing follows)
//   "__"                  list request    reply "__" n "session:" s, then n records
//   "R_"                  changes request reply "R_" n, then n records when n > 0
// n and s in decimal without leading zeros ("__57session:2"). Any other request gets no reply.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chanmgr/chanmgr.h"

namespace gateway {

constexpr const char* kPipeName = "VOXWIN";
constexpr size_t kRecordSize = sizeof(VarRecord);
constexpr size_t kMaxRequest = 1000;  // the server's request buffer, NUL included
constexpr size_t kMaxSetText = 219;   // characters after "V_" that a set request may hold
constexpr uint8_t kFlagRemoved = 1;   // transport flags (record byte 367)
constexpr uint8_t kFlagRenamed = 2;
// A reply that announces more records than this is not believed (a table of a million rows is
// far beyond any site's); the exchange fails instead of allocating for it.
constexpr uint32_t kMaxRecordsPerReply = 1u << 20;

// Request texts (sent with their NUL) and the set request's prefix.
constexpr const char* kSetPrefix = "V_";
constexpr const char* kListRequest = "__";
constexpr const char* kChangesRequest = "R_";
// The reply to every set request that is answered: "V_" and its NUL, 3 bytes.
constexpr char kSetReply[] = "V_";

// The pipe path of the gateway on computer ("PC12", "\\PC12", or "." for this PC).
std::string PipePath(const std::string& computer);

// ---- Requests ---------------------------------------------------------------------------------

enum class Request { None, Set, List, Changes };
// The text of a message (a request, a reply header): it ends at its first NUL, or at size.
std::string TextOf(const char* message, size_t size);
// What a request text asks for, by its first two characters ("V_", then "__", then "R_").
Request KindOf(std::string_view text);

// A local variable's value as a set request carries it.
struct SetValue {
  std::string name;  // the variable's own name
  int skip = 0;      // its first characters left out (the supervisor's equipment prefix)
  int type = 0;      // kTypeOnOff or kTypeNumeric, kTypeText; any other: nothing after "="
  // Numeric: a ramp runs (the first time of GetVCS is not 0): "%g,%i,%g,%i" of value, flag (what
  // GetVCS gave), second and difference; else "%.11g,%i,0,0" of value and flag (1 when GetV
  // gave a value, else 0). The server writes with the flag as SetV's notify.
  bool ramping = false;
  float value = 0;
  int flag = 0;
  float second = 0;
  int32_t difference = 0;  // time2 - time1 of GetVCS, a 32-bit unsigned difference read signed
  std::string text;        // text type: at most 179 characters (a variable's text)
};

// "V_" + name without its first skip characters + "=" + the value text of its type.
std::string FormatSetRequest(const SetValue& v);
// "V_" + name + "=" + the text between double-quotes, as it stands (a text of the supervisor's
// may run past kMaxSetText: the server then leaves it unwritten).
std::string TextSetRequest(std::string_view name, std::string_view text);

enum class SetParse { Ok, TooLong, NoEquals };
// A set request text ("V_..."): the name up to the first "=" and the value text after it.
// TooLong when more than kMaxSetText characters follow "V_" (answered, not executed); NoEquals
// without "=" (not answered at all).
SetParse ParseSetRequest(std::string_view request, std::string* name, std::string* value);
// "%g,%i,%g,%i" as the server reads a numeric value text: true only when all four fields
// convert (as scanf converts: white space before a number skipped, %i reads 0x and 0 prefixes).
// flag is the low byte of the integer field.
bool ParseNumericValue(const char* text, float* value, uint8_t* flag, float* second, int32_t* difference);
// A text value: it must begin with a double-quote and hold a second one; the text is what lies
// between them.
bool ParseTextValue(const char* text, std::string* out);

// ---- Replies ----------------------------------------------------------------------------------

// The header messages the server writes, NUL included.
std::string ListReplyHeader(size_t count, int session);
std::string ChangesReplyHeader(size_t count);
// A reply answers request when it begins with the request's two characters.
bool Answers(const char* reply, size_t len, const char* request);
// The count right after the two request characters of a reply header (0xFFFFFFFF beyond), and
// the session number after "session:" anywhere in it (0 when absent).
uint32_t ReplyCount(const char* reply, size_t len);
int ReplySession(const char* reply, size_t len);

// A name field of a record as text (at most 24 characters, even without its NUL).
std::string FieldName(const char (&field)[25]);

}  // namespace gateway
