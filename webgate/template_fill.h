// Filling a page template with variable values.
//
// A field is the text between an opening "%%" and the next "%%": "format:name" or "name" alone
// (format "%.5g"); see field_format.h for the formats. The field names TpsTot_Ecoule (the
// variable "TpsTot_Ecoulé", written in ASCII) and PWRSTATE (the chamber's power state) are
// special, without case. An opening "%%" without a closing one leaves the rest of the template
// as it is; NUL bytes of the template become spaces.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace webgate {

// The variables a page shows, as the variable manager gives them (and the locale of dates).
class VariableSource {
 public:
  virtual ~VariableSource() = default;
  // The variable's index, negative when it does not exist.
  virtual int Search(std::string_view name) = 0;
  // 1 on/off, 2 numeric, 3 text.
  virtual int Type(int index) = 0;
  // The read's result (1 when the value is valid) and the value.
  virtual int ReadNumber(int index, float* value) = 0;
  // The text, cut to room - 1 characters.
  virtual std::string ReadText(int index, size_t room) = 0;
  // The short date and the time of a moment in local time, in the language's locale.
  // false when the moment cannot be shown.
  virtual bool LocalDateTime(int64_t unixSeconds, std::string* date, std::string* time) = 0;
};

std::string FillTemplate(std::string_view text, VariableSource& vars);

}  // namespace webgate
