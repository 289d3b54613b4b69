#include "webgate/chanmgr_variables.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "platform/locale.h"
#include "webgate/query_string.h"

namespace webgate {

namespace {

// What Search read of the variable it found, at the same look at the table: a page asks for a
// field's type and value right after its name, and answering from here spares the table lock
// two or three round trips per field (each of which makes the PC's writers wait). The value is
// given once; a later read goes to the table.
struct Found {
  int index = -1;
  int type = 0;
  int result = 0;
  bool fresh = false;
  char value[kMaxTextLength + 1] = {};
};
thread_local Found t_found;

Found* FreshFound(int index) { return t_found.fresh && index == t_found.index ? &t_found : nullptr; }

}  // namespace

int ChanmgrVariables::Search(std::string_view name) {
  Found& f = t_found;
  f.index = SearchReadV(std::string(name).c_str(), &f.type, f.value, sizeof f.value, &f.result);
  f.fresh = f.index >= 0;
  return f.index;
}

int ChanmgrVariables::Type(int index) {
  Found* f = FreshFound(index);
  return f ? f->type : GetTypeV(index);
}

int ChanmgrVariables::ReadNumber(int index, float* value) {
  Found* f = FreshFound(index);
  if (!f || f->type == kTypeText) return GetV(index, value, 0);
  f->fresh = false;
  std::memcpy(value, f->value, sizeof(float));
  return f->result;
}

std::string ChanmgrVariables::ReadText(int index, size_t room) {
  if (Found* f = FreshFound(index)) {
    f->fresh = false;
    if (f->type != kTypeText || room == 0 || f->result == 0) return {};
    return std::string(f->value, strnlen(f->value, room - 1));
  }
  if (GetTypeV(index) != kTypeText || room == 0) return {};
  std::vector<char> buf(room, '\0');
  if (GetV(index, buf.data(), static_cast<int>(room)) == 0) return {};
  return std::string(buf.data());
}

bool ChanmgrVariables::LocalDateTime(int64_t unixSeconds, std::string* date, std::string* time) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return false;
  uint32_t lcid = static_cast<uint32_t>(GetLangLCID());
  *date = plat::FormatShortDate(lcid, local);
  *time = plat::FormatTime(lcid, local);
  return true;
}

int ApplyQueryWrites(const char* requestUri) {
  if (requestUri == nullptr) return 0;
  int written = 0;
  for (const QueryWrite& w : ParseQueryWrites(requestUri)) {
    int index = SearchV(w.name.c_str());
    if (index >= 0 && DirectSetV(index, &w.value, true)) ++written;
  }
  return written;
}

}  // namespace webgate
