#include "webgate/chanmgr_variables.h"

#include <ctime>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "platform/locale.h"
#include "webgate/query_string.h"

namespace webgate {

int ChanmgrVariables::Search(std::string_view name) { return SearchV(std::string(name).c_str()); }

int ChanmgrVariables::Type(int index) { return GetTypeV(index); }

int ChanmgrVariables::ReadNumber(int index, float* value) { return GetV(index, value, 0); }

std::string ChanmgrVariables::ReadText(int index, size_t room) {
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
