#include "webgate/template_fill.h"

#include <algorithm>
#include <optional>

#include "webgate/field_format.h"
#include "webgate/html_text.h"

namespace webgate {
namespace {

constexpr int kTypeText = 3;
constexpr size_t kTextRoom = 200;
constexpr size_t kAlarmRoom = 20;  // the alarm text needs only to be told empty or not

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "ON", "OFF (Alarm)", "OFF (Stopped)" or "OFF"; nothing when a variable it needs is missing.
std::optional<std::string> PowerState(VariableSource& vars) {
  int run = vars.Search("Marche_Arret");
  if (run < 0) return std::nullopt;
  float value = 0;
  vars.ReadNumber(run, &value);
  if (value != 0) return "ON";
  int alarm = vars.Search("Defaut");
  if (alarm < 0) return std::nullopt;
  if (!vars.ReadText(alarm, kAlarmRoom).empty()) return "OFF (Alarm)";
  int test = vars.Search("Nom_Essai");
  if (test < 0) return std::nullopt;
  return vars.ReadText(test, kTextRoom).empty() ? "OFF" : "OFF (Stopped)";
}

std::string DateText(VariableSource& vars, float value) {
  std::string date, time;
  // The value 0 (also -0, whose bits are not 0) means no date.
  if (value == 0 || !vars.LocalDateTime(DateSeconds(value), &date, &time)) return " ";
  return date + " - " + WithoutSeconds(time);
}

// The value text of a field; nothing when the field's format is not one we accept for the
// number it would show. A text variable (and the power state) shows its text whatever the
// format: the format is never used on a text, so even one that is no number conversion is safe.
std::optional<std::string> FieldText(VariableSource& vars, std::string_view field) {
  size_t colon = field.find(':');
  FieldFormat format = DefaultFieldFormat();
  std::string_view name = field;
  if (colon != std::string_view::npos) {
    format = ParseFieldFormat(field.substr(0, colon));
    name = field.substr(colon + 1);
  }
  if (EqualNoCase(name, "PWRSTATE")) {
    if (auto state = PowerState(vars)) return state;
  }
  if (EqualNoCase(name, "TpsTot_Ecoule")) name = "TpsTot_Ecoul\xE9";
  int index = vars.Search(name);
  if (index >= 0 && vars.Type(index) == kTypeText) {
    std::string safe;
    AppendHtmlSafe(safe, vars.ReadText(index, kTextRoom));
    return safe;
  }
  if (format.kind == FieldFormat::Invalid) return std::nullopt;
  if (index < 0) return " ";
  float value = 0;
  if (vars.ReadNumber(index, &value) != 1) return "-";
  if (format.kind == FieldFormat::Duration) return FormatDuration(value);
  if (format.kind == FieldFormat::Date) return DateText(vars, value);
  return FormatNumber(format, value);
}

}  // namespace

std::string FillTemplate(std::string_view bytes, VariableSource& vars) {
  std::string text(bytes);
  std::replace(text.begin(), text.end(), '\0', ' ');
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find("%%", pos);
    size_t close = open == std::string::npos ? open : text.find("%%", open + 2);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    if (auto value = FieldText(vars, std::string_view(text).substr(open + 2, close - open - 2))) {
      out += *value;
    } else {
      out.append(text, open, close + 2 - open);
    }
    pos = close + 2;
  }
  out.append(text, pos);
  return out;
}

}  // namespace webgate
