// The page's variables read from the instance's variable manager.
#pragma once
#include "webgate/template_fill.h"

namespace webgate {

class ChanmgrVariables : public VariableSource {
 public:
  int Search(std::string_view name) override;
  int Type(int index) override;
  int ReadNumber(int index, float* value) override;
  // The text of a text variable; "" for a variable of another type.
  std::string ReadText(int index, size_t room) override;
  // Local time of the system's time zone, formatted in the locale of GetLangLCID().
  bool LocalDateTime(int64_t unixSeconds, std::string* date, std::string* time) override;
};

// Writes each variable of the query string (REQUEST_URI, may be null) that the manager has, with
// notification. Gives the number of variables written.
int ApplyQueryWrites(const char* requestUri);

}  // namespace webgate
