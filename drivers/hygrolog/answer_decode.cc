#include "drivers/hygrolog/answer_decode.h"

#include <cmath>

#include "platform/number_text.h"

namespace hygrolog {
namespace {

// The number after the first occurrence of `key`, `skip` characters further; false when
// the key is absent.
bool FieldAfter(std::string_view text, std::string_view key, size_t skip, double* value) {
  size_t at = text.find(key);
  if (at == std::string_view::npos) return false;
  *value = plat::ReadLeadingDecimal(text.substr(at + skip));
  return true;
}

}  // namespace

bool DecodeAnswer(std::string_view text, Measurement* out) {
  double humidity = 0, temperature = 0;
  if (!FieldAfter(text, "RH=", 3, &humidity) && !FieldAfter(text, "RH", 2, &humidity)) return false;
  if (!FieldAfter(text, "TP", 2, &temperature) && !FieldAfter(text, "T=", 2, &temperature)) return false;
  if (!std::isfinite(static_cast<float>(temperature))) return false;
  if (!(humidity >= 0)) humidity = 0;  // also a value that is not a number
  if (humidity > 100) humidity = 100;
  out->humidity = static_cast<float>(humidity);
  out->temperature = static_cast<float>(temperature);
  return true;
}

}  // namespace hygrolog
